#pragma once
// The few file operations the store engine needs, on raw descriptors so a put costs one system call.

#include <QString>
#include <cstdint>

namespace store::files {

QString lastErrorText();
int openForRead(const QString &path);
int openForWriting(const QString &path);      // create when missing; writes go where writeAt says
int openTruncated(const QString &path);        // create or empty, for writing
int openNew(const QString &path);              // create for writing; fails when the file exists
void closeFile(int &fd);
qint64 fileSize(int fd);
qint64 writeOnce(int fd, const char *data, qint64 size); // at the file position; returns bytes written or -1
qint64 writeAt(int fd, qint64 offset, const char *data, qint64 size);
qint64 readAt(int fd, qint64 offset, char *buffer, qint64 size);
bool truncateTo(int fd, qint64 size);
// Returns once what was written to the file is on the disk.
bool syncFile(int fd);
// The same for the file's data and length only, which is all an append needs; cheaper where the system
// tells the two apart.
bool syncData(int fd);
// Returns once the folder's entries (a rename into it) are on the disk. True where the system keeps them
// with the rename itself.
bool syncFolder(const QString &path);
// Creates or empties the file and holds an exclusive lock over it without waiting. Fails, changing
// nothing, when something other than a plain file (a link, a FIFO, a folder) lies at the path.
bool lockExclusive(const QString &path, std::intptr_t &handle, QString *error);
// Lets the lock go; with a path, first deletes the lock file, when that path still names it.
void unlock(std::intptr_t &handle, const QString &deletePath = QString());
bool replaceFile(const QString &from, const QString &to);

} // namespace store::files
