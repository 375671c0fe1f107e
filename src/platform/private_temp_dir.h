#pragma once
// The program's private folder under the system's temporary folder, for files that live only
// for a moment (photos taken for text recognition, downloads). Created readable and writable
// by the current user alone.
#include <QString>

// The folder's path, created when missing. Fails with AppError when it cannot be created or is
// not a private folder of the current user (a link, a file, or another user's folder).
QString privateTempDir();
