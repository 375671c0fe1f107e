#pragma once
// The program's own folder under the system's temporary folder, readable by this user alone.
#include <QString>

// Creates the folder when it is missing (mode 0700 where the system has modes) and answers its
// path. Fails with AppError when it cannot be created, or when what stands there is a link,
// belongs to another user or is open to others.
QString privateTempDir();
