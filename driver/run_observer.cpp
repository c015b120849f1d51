#include "driver/run_observer.h"

namespace korvanel {

std::string_view chain_name(Chain chain) {
  switch (chain) {
    case Chain::NewDomainPreparation: return "new-domain preparation";
    case Chain::Route1Step: return "route 1 step";
    case Chain::FailureCleanup: return "failure clean-up";
    case Chain::ComputationCycle: return "computation cycle and result displays";
    case Chain::Rerun: return "re-run with the existing domain";
    case Chain::MeasurementImport: return "measurement import";
    case Chain::TracerResult: return "tracer result chain";
    case Chain::FinishingChain: return "finishing chain";
  }
  return "chain";
}

std::int32_t ObservedInterpreter::run(std::string_view command_text) {
  const auto started = std::chrono::steady_clock::now();
  const std::int32_t status = inner_.run(command_text);
  observer_.command_ran(command_text, inner_.name(), status, std::chrono::steady_clock::now() - started);
  return status;
}

bool ObservedFileSystem::exists(std::string_view dos_name) {
  const bool answer = inner_.exists(dos_name);
  observer_.existence_tested(dos_name, answer);
  return answer;
}

std::unique_ptr<LineSource> ObservedFileSystem::open_for_reading(std::string_view dos_name, OpenError& error) {
  std::unique_ptr<LineSource> file = inner_.open_for_reading(dos_name, error);
  observer_.file_opened_for_reading(dos_name, file ? OpenError::None : error);
  return file;
}

std::unique_ptr<OutputFile> ObservedFileSystem::create_for_writing(std::string_view dos_name) {
  std::unique_ptr<OutputFile> file = inner_.create_for_writing(dos_name);
  observer_.file_opened_for_writing(dos_name, file != nullptr);
  return file;
}

bool ObservedFileSystem::remove(std::string_view dos_name) {
  const bool removed = inner_.remove(dos_name);
  observer_.file_removed(dos_name, removed);
  return removed;
}

std::ptrdiff_t ObservedKeyboardBytes::read(char* buffer, std::size_t capacity) {
  const std::ptrdiff_t n = inner_->read(buffer, capacity);
  if (n > 0) observer_.keyboard_bytes_read(std::string_view(buffer, static_cast<std::size_t>(n)));
  if (n <= 0) observer_.keyboard_ended(n == 0 ? LineSource::Status::End : LineSource::Status::Failure);
  return n;
}

}  // namespace korvanel
