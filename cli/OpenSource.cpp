#include "OpenSource.h"

#include "Options.h"
#include "Platform.h"

std::optional<Failure> OpenSource(const std::string& path, const OpenedSource& opened, SourceFile& source) {
  if (opened.handle != -1) {
    source.Adopt(opened.handle, opened.size, opened.version);
    return std::nullopt;
  }
  if (path != kStandardStream) {
    if (!source.Open(path)) return FileFailure(path, source.Error());
    return std::nullopt;
  }
  if (StandardInputClosed()) return Failure{kStandardStream, "standard input is closed"};
  if (!source.OpenStandardInput()) return FileFailure(SourceName(path), source.Error());
  return std::nullopt;
}
