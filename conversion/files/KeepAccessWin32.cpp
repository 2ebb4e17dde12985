// Windows: the old file's security descriptor and attributes carried over to its
// replacement exactly, as ReplaceFileW would, but in steps whose failure leaves the old
// file under its name.
#include "KeepAccessWin32.h"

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

}  // namespace

bool ReadAccess(HANDLE old, KeptAccess& kept, FileError& error) {
  if (SecurityOf(old, kept.security) && AttributesOf(old, kept.attributes)) return true;
  error = SystemError(static_cast<int>(GetLastError()));
  return false;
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
