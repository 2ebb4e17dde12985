#include "Conversions.h"

#include <memory>

#include "PathIdentity.h"
#include "QuoteName.h"

Conversions::Conversions(const Options& options, Report& report)
    : batched_(options.mode != Mode::SourceToDestination),
      verbose_(options.verbose),
      target_(options.target),
      report_(report) {}

void Conversions::Convert(const ConversionJob& job, Converted converted, NotPlaced notPlaced) {
  // What --to did is known before the batch completes, and told only then.
  std::shared_ptr<StateRequest> request;
  if (target_) request = std::make_shared<StateRequest>(StateRequest{*target_, {}});
  const std::string destination = job.destination;
  auto finished = [this, source = job.source, destination, converted, notPlaced,
                   request](const BatchResult& result) {
    if (!result.inPlace && result.newFile && notPlaced) notPlaced(*result.newFile);
    if (!Finished(source, destination, result.failure, request ? request->done : "") || !converted) return;
    // The file layer knows the new file's identity on POSIX; elsewhere it is asked for.
    if (!result.newFile)
      if (const auto identity = IdentityOf(destination)) converted(*identity);
  };
  if (!batched_) {
    BatchResult result;
    result.failure = ConvertFile(job, request.get());
    return finished(result);
  }
  ConvertFileInBatch(batch_, job, request.get(), converted, finished);
}

// A failure is one line on standard error; a file now in place and on disk is named with
// -v, with what --to did.
bool Conversions::Finished(const std::string& source, const std::string& destination,
                           const std::optional<Failure>& failure, const std::string& done) {
  if (report_.FailIf(failure)) return false;
  if (verbose_)
    report_.Line(QuoteName(SourceName(source)) + " -> " + QuoteName(DestinationName(destination)) +
                 (done.empty() ? "" : ": " + done) + "\n");
  return true;
}
