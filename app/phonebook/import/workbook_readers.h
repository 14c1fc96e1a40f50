#pragma once

#include "app/phonebook/import/workbook.h"

namespace orv::detail {

// The readings behind Workbook::open (workbook_xls.cpp, workbook_xlsx.cpp, workbook_ods.cpp).
std::unique_ptr<Workbook> openXlsWorkbook(const QString &fileName, AppError &error);
std::unique_ptr<Workbook> openXlsxWorkbook(const QString &fileName, AppError &error);
std::unique_ptr<Workbook> openOdsWorkbook(const QString &fileName, AppError &error);

} // namespace orv::detail

namespace orv::detail {

// The error with its Greek description, naming the file.
AppError workbookError(int number, const QString &fileName);

// True for an Office file encrypted with a password: a compound file holding an "EncryptedPackage".
bool isEncryptedOfficeFile(const QString &fileName);

} // namespace orv::detail
