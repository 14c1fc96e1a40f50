#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace orv {

// The desktop shell: opening an address or document with its default handler and starting a
// program. Tests install a RecordingDesktop so nothing is really opened.
class Desktop
{
public:
    virtual ~Desktop() = default;
    // An address ("http://…") or a local file; false when the desktop has no handler.
    virtual bool open(const QString &target) = 0;
    virtual bool startProgram(const QString &program, const QStringList &arguments = {}) = 0;
    // True when the desktop names a default program for files of this MIME type.
    virtual bool hasHandler(const QString &mimeType) = 0;

    static Desktop &instance();
    // nullptr restores the real desktop.
    static void install(std::unique_ptr<Desktop> desktop);
};

// Window states that callers of ShellOpen pass; the desktop picks the window itself.
constexpr int SW_SHOWNORMAL = 1;

// Opens a document or address with the desktop's default handler. Every caller passes "open",
// empty parameters and folder and SW_SHOWNORMAL; the result is not checked by them.
bool ShellOpen(const QString &verb, const QString &target, const QString &parameters = QString(),
               const QString &folder = QString(), int showCommand = SW_SHOWNORMAL);

// The real desktop: QDesktopServices and QProcess::startDetached.
class SystemDesktop final : public Desktop
{
public:
    bool open(const QString &target) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    bool hasHandler(const QString &mimeType) override;
};

// Test double: records what would have been opened or started.
class RecordingDesktop final : public Desktop
{
public:
    // Installs a fresh instance as the service and returns it (owned by the service).
    static RecordingDesktop *install();

    bool open(const QString &target) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    bool hasHandler(const QString &mimeType) override;

    QStringList opened;
    QStringList started;
    bool handlersAvailable = true; // what hasHandler() answers
};

} // namespace orv
