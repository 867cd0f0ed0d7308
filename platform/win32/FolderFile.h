// Files of a tree opened by their names in their open folder, as a tree of many small files is
// read: the kernel then looks up one name for each file, not the whole path again. The answers
// are descriptors of the system (-1 when nothing could be opened), closed with CloseDescriptor.
#pragma once

#include <string>

// The folder at path, opened to open its files by name; -1 when it cannot be opened.
int OpenFolderForFiles(const std::string& path);
// A file for reading, by its name in folder (a descriptor of OpenFolderForFiles) when there is one
// and name is a plain name, otherwise by path. Opening does not wait for a writer when something
// else stands in the file's place (a FIFO); reads of a regular file wait as they always do.
int OpenFileInFolder(int folder, const std::string& name, const std::string& path);
// Whether fd is a regular file; its size in *size when it is.
bool RegularFileSize(int fd, long long* size);
// Reads want bytes of fd into at, with as many reads as it takes; *got holds what was read when
// the file ended sooner. 0, or the system's error number of the read that failed.
int ReadFromDescriptor(int fd, void* at, unsigned long want, unsigned long* got);
void CloseDescriptor(int fd);
// Reads the whole of the file at path into data: 0, or the system's error number (ENOENT when
// there is none). Opening does not wait for a writer, and anything but a regular file is refused
// with EACCES: a pipe under the name would wait for ever, and a device such as /dev/zero never
// ends.
int ReadWholeFile(const std::string& path, std::string& data);

// The folder of path: what comes before its last '/', "/" for a name in the root and "." for a
// bare name.
std::string FolderOfPath(const std::string& path);
// Flushes a file's contents, or a folder's names, to the disk; 0 or the system's error number. A
// file system that keeps nothing to flush (EINVAL) has nothing to lose either. A folder may be
// reached through a link (a music folder linked into the home folder); a file is the one of that
// name.
int SyncToDisk(const std::string& path, bool folder);
