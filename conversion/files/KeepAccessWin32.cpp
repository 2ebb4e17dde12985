// Windows: the old file's security descriptor and attributes carried over to its
// replacement exactly, as ReplaceFileW would, but in steps whose failure leaves the old
// file under its name.
#include "KeepAccessWin32.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr SECURITY_INFORMATION kOwnerAndGroup = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION kKeptSecurity = kOwnerAndGroup | DACL_SECURITY_INFORMATION;
// The archive bit is not kept: the new content is a change that a backup has not seen.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

FileError LastError(FileReason reason) { return {reason, static_cast<int>(GetLastError())}; }

bool Fails(FileError& error, FileError why) {
  error = std::move(why);
  return false;
}

bool SecurityOf(HANDLE file, std::string& security) {
  DWORD size = 0;
  if (GetKernelObjectSecurity(file, kKeptSecurity, nullptr, 0, &size) || size == 0) return false;
  security.assign(size, '\0');
  return GetKernelObjectSecurity(file, kKeptSecurity, security.data(), size, &size);
}

bool AttributesOf(HANDLE file, DWORD& attributes) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return false;
  attributes = info.FileAttributes & kKeptAttributes;
  return true;
}

PSECURITY_DESCRIPTOR Descriptor(const std::string& security) { return const_cast<char*>(security.data()); }

bool SameSid(PSID one, PSID other) { return (!one && !other) || (one && other && EqualSid(one, other)); }

bool SameOwnerAndGroup(const std::string& one, const std::string& other) {
  PSID owners[2] = {}, groups[2] = {};
  BOOL defaulted = FALSE;
  const std::string* both[2] = {&one, &other};
  for (int i = 0; i < 2; ++i)
    if (!GetSecurityDescriptorOwner(Descriptor(*both[i]), &owners[i], &defaulted) ||
        !GetSecurityDescriptorGroup(Descriptor(*both[i]), &groups[i], &defaulted))
      return false;
  return SameSid(owners[0], owners[1]) && SameSid(groups[0], groups[1]);
}

// Whether both have the same access list, entry by entry, and the same protection from
// the folder's inherited entries.
bool SameAccessList(const std::string& one, const std::string& other) {
  PACL acls[2] = {};
  BOOL present[2] = {}, defaulted = FALSE;
  SECURITY_DESCRIPTOR_CONTROL controls[2] = {};
  DWORD revision = 0;
  const std::string* both[2] = {&one, &other};
  for (int i = 0; i < 2; ++i)
    if (!GetSecurityDescriptorDacl(Descriptor(*both[i]), &present[i], &acls[i], &defaulted) ||
        !GetSecurityDescriptorControl(Descriptor(*both[i]), &controls[i], &revision))
      return false;
  if ((controls[0] & SE_DACL_PROTECTED) != (controls[1] & SE_DACL_PROTECTED)) return false;
  if (!present[0] || !acls[0] || !present[1] || !acls[1])
    return (present[0] && acls[0]) == (present[1] && acls[1]);
  if (acls[0]->AceCount != acls[1]->AceCount) return false;
  for (WORD i = 0; i < acls[0]->AceCount; ++i) {
    void* aces[2] = {};
    if (!GetAce(acls[0], i, &aces[0]) || !GetAce(acls[1], i, &aces[1])) return false;
    const WORD size = static_cast<ACE_HEADER*>(aces[0])->AceSize;
    if (size != static_cast<ACE_HEADER*>(aces[1])->AceSize || std::memcmp(aces[0], aces[1], size) != 0)
      return false;
  }
  return true;
}

// Sets the owner and group where the new file's differ: that takes WRITE_OWNER, asked
// for only then, and a right to name another owner, which a user may not have.
bool KeepOwner(HANDLE made, const std::string& old, const std::string& now, FileError& error) {
  if (SameOwnerAndGroup(old, now)) return true;
  HANDLE owner = ReOpenFile(made, WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  const bool set =
      owner != INVALID_HANDLE_VALUE && SetKernelObjectSecurity(owner, kOwnerAndGroup, Descriptor(old));
  if (!set) error = LastError(FileReason::OwnerLost);
  if (owner != INVALID_HANDLE_VALUE) CloseHandle(owner);
  return set;
}

// Sets the kept attributes where the new file's differ.
bool KeepAttributes(HANDLE made, DWORD attributes, FileError& error) {
  DWORD now = 0;
  if (!AttributesOf(made, now)) return Fails(error, LastError(FileReason::AttributesLost));
  if (now == attributes) return true;
  FILE_BASIC_INFO info{};  // times of 0 stay as they are
  info.FileAttributes = attributes | FILE_ATTRIBUTE_ARCHIVE;
  if (SetFileInformationByHandle(made, FileBasicInfo, &info, sizeof info) && AttributesOf(made, now) &&
      now == attributes)
    return true;
  const DWORD why = GetLastError();  // none when the file took the call but not the bits
  return Fails(error, {FileReason::AttributesLost, static_cast<int>(why ? why : ERROR_NOT_SUPPORTED)});
}

// The names of the open file's named streams; none where the file system has no streams
// (FAT, and Wine: the call is then not supported).
bool StreamNames(HANDLE file, std::vector<std::wstring>& names, FileError& error) {
  std::vector<std::uint64_t> buffer(8192);  // 64 KiB, aligned as the entries need
  if (!GetFileInformationByHandleEx(file, FileStreamInfo, buffer.data(),
                                    static_cast<DWORD>(buffer.size() * sizeof buffer[0]))) {
    const DWORD why = GetLastError();
    if (why == ERROR_INVALID_FUNCTION || why == ERROR_INVALID_PARAMETER || why == ERROR_NOT_SUPPORTED ||
        why == ERROR_HANDLE_EOF)  // no stream at all
      return true;
    return Fails(error, SystemError(static_cast<int>(why)));
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(buffer.data());
  for (DWORD at = 0;;) {
    const auto* entry = reinterpret_cast<const FILE_STREAM_INFO*>(bytes + at);
    const std::wstring name(entry->StreamName, entry->StreamNameLength / sizeof(wchar_t));
    if (name != L"::$DATA") names.push_back(name);
    if (entry->NextEntryOffset == 0) return true;
    at += entry->NextEntryOffset;
  }
}

// Reads the stream at path whole into bytes, counting its size into total, which may not
// pass kMostStreamBytes: the streams together are small (a download mark is a few lines).
bool ReadStream(const std::wstring& path, std::string& bytes, std::int64_t& total, FileError& error) {
  constexpr std::int64_t kMostStreamBytes = 16 << 20;
  HANDLE stream = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (stream == INVALID_HANDLE_VALUE) return Fails(error, LastError(FileReason::StreamsLost));
  LARGE_INTEGER size{};
  DWORD got = 0;
  bool read = GetFileSizeEx(stream, &size);
  DWORD why = GetLastError();
  if (read && (total += size.QuadPart) > kMostStreamBytes) {
    read = false;
    why = ERROR_FILE_TOO_LARGE;
  }
  if (read) {
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    read = ReadFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    why = read ? ERROR_HANDLE_EOF : GetLastError();  // a stream shorter than its size
    read = read && got == bytes.size();
  }
  CloseHandle(stream);
  return read || Fails(error, {FileReason::StreamsLost, static_cast<int>(why)});
}

// Reads each named stream of the open file at path.
bool ReadStreams(HANDLE file, const std::wstring& path,
                 std::vector<std::pair<std::wstring, std::string>>& streams, FileError& error) {
  std::vector<std::wstring> names;
  if (!StreamNames(file, names, error)) return false;
  std::int64_t total = 0;
  for (const auto& name : names) {
    std::string bytes;
    if (!ReadStream(path + name, bytes, total, error)) return false;
    streams.emplace_back(name, std::move(bytes));
  }
  return true;
}

}  // namespace

bool ReadAccess(HANDLE old, const std::wstring& path, KeptAccess& kept, FileError& error) {
  if (!SecurityOf(old, kept.security) || !AttributesOf(old, kept.attributes))
    return Fails(error, SystemError(static_cast<int>(GetLastError())));
  return ReadStreams(old, path, kept.streams, error);
}

bool KeepStreams(const std::wstring& path, const KeptAccess& kept, FileError& error) {
  for (const auto& [name, bytes] : kept.streams) {
    HANDLE stream = CreateFileW((path + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD put = 0;
    const bool written = stream != INVALID_HANDLE_VALUE &&
                         WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                         put == bytes.size();
    const FileError why = LastError(FileReason::StreamsLost);
    if (stream != INVALID_HANDLE_VALUE && !CloseHandle(stream) && written)
      return Fails(error, LastError(FileReason::StreamsLost));
    if (!written) return Fails(error, why);
  }
  return true;
}

// The access list is set only where it differs: Wine maps it to the file's mode, and
// back not exactly (an owner's full access becomes the group's too).
bool KeepAccess(HANDLE made, const KeptAccess& kept, FileError& error) {
  std::string now;
  if (!SecurityOf(made, now)) return Fails(error, LastError(FileReason::AccessLost));
  if (!KeepOwner(made, kept.security, now, error)) return false;
  if (!SameAccessList(kept.security, now) &&
      !SetKernelObjectSecurity(made, DACL_SECURITY_INFORMATION, Descriptor(kept.security)))
    return Fails(error, LastError(FileReason::AccessLost));
  if (!SecurityOf(made, now)) return Fails(error, LastError(FileReason::AccessLost));
  if (!SameOwnerAndGroup(kept.security, now))
    return Fails(error, {FileReason::OwnerLost, ERROR_INVALID_OWNER});
  if (!SameAccessList(kept.security, now)) return Fails(error, {FileReason::AccessLost, ERROR_NOT_SUPPORTED});
  return KeepAttributes(made, kept.attributes, error);
}
