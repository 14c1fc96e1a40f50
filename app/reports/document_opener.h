#pragma once

#include <QString>

#include <memory>

namespace orv::reports {

// Opens files with the desktop's default programs (the text editor for .txt, the spreadsheet
// program for .xlsx). Tests install their own to see what would have been opened.
class DocumentOpener
{
public:
    virtual ~DocumentOpener() = default;

    // True when the desktop names a default program for files of this MIME type.
    virtual bool hasHandler(const QString &mimeType) const;
    // Starts the default program on the file; false when it could not be started.
    virtual bool open(const QString &path) const;

    static const DocumentOpener &instance();
    // Takes ownership; nullptr restores the desktop's opener.
    static void install(std::unique_ptr<DocumentOpener> opener);
};

} // namespace orv::reports
