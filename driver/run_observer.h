// Watching a run step by step (the run trace, KORVANEL_TRACE). The observer sees the
// seams every step goes through: the commands handed to the interpreter, the existence
// tests of the file system, the console's records and keyboard lines, the chains the
// route goes through, the import's outcome and the ending. It is only told: nothing a
// step does depends on it, so a watched run is the same run as an unwatched one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "driver/command_execution.h"
#include "driver/file_system.h"
#include "driver/line_source.h"

namespace korvanel {

enum class Ending;

// The chains a route is made of, in the order the routes may take them.
enum class Chain {
  NewDomainPreparation,
  Route1Step,
  FailureCleanup,
  ComputationCycle,
  Rerun,
  MeasurementImport,
  TracerResult,
  FinishingChain,
};
std::string_view chain_name(Chain chain);

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A command text came back from the interpreter with its status (the DOS exit word)
  // after `took`. `interpreter` says which one carried it out.
  virtual void command_ran(std::string_view command_text, std::string_view interpreter,
                           std::int32_t status, std::chrono::nanoseconds took) = 0;
  virtual void existence_tested(std::string_view dos_name, bool exists) = 0;
  // One of the files the driver reads or writes itself was opened, or could not be.
  virtual void file_opened_for_reading(std::string_view dos_name, FileSystem::OpenError error) = 0;
  virtual void file_opened_for_writing(std::string_view dos_name, bool opened) = 0;
  virtual void file_removed(std::string_view dos_name, bool removed) = 0;
  // A console record as the driver wrote it, its control character included.
  virtual void record_written(std::string_view record) = 0;
  // Bytes read from the keyboard, as they come: the driver reads a line only as far as
  // it needs to.
  virtual void keyboard_bytes_read(std::string_view bytes) = 0;
  // The keyboard input ended (End) or could not be read (Failure).
  virtual void keyboard_ended(LineSource::Status status) = 0;
  // The route goes on with one of its chains.
  virtual void chain_entered(Chain chain) = 0;
  // What the measurement import did, in words, with its counts.
  virtual void import_ended(std::string_view outcome) = 0;
  virtual void ending_reached(Ending ending) = 0;
  virtual void runtime_error_reported(std::string_view report) = 0;
  virtual void exited(int exit_status) = 0;
  // The command just run ended by Ctrl-C, and the run stops there: no ending, the
  // program then ends by SIGINT.
  virtual void stopped_by_ctrl_c() = 0;
  // Ctrl-C at one of the driver's prompts: the program then ends by SIGINT.
  virtual void interrupted_at_prompt() = 0;
};

// The interpreter seam, watched: every command text goes on to `inner` unchanged.
class ObservedInterpreter : public CommandInterpreter {
 public:
  ObservedInterpreter(CommandInterpreter& inner, RunObserver& observer)
      : inner_(inner), observer_(observer) {}
  std::int32_t run(std::string_view command_text) override;
  std::string name() const override { return inner_.name(); }

 private:
  CommandInterpreter& inner_;
  RunObserver& observer_;
};

// The file system seam, watched: its existence tests, opens and deletes go on to
// `inner` unchanged.
class ObservedFileSystem : public FileSystem {
 public:
  ObservedFileSystem(FileSystem& inner, RunObserver& observer) : inner_(inner), observer_(observer) {}
  bool exists(std::string_view dos_name) override;
  std::unique_ptr<LineSource> open_for_reading(std::string_view dos_name, OpenError& error) override;
  std::unique_ptr<OutputFile> create_for_writing(std::string_view dos_name) override;
  bool remove(std::string_view dos_name) override;

 private:
  FileSystem& inner_;
  RunObserver& observer_;
};

// The keyboard's bytes, watched: told as they are read.
class ObservedKeyboardBytes : public ByteSource {
 public:
  ObservedKeyboardBytes(std::unique_ptr<ByteSource> inner, RunObserver& observer)
      : inner_(std::move(inner)), observer_(observer) {}
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override;

 private:
  std::unique_ptr<ByteSource> inner_;
  RunObserver& observer_;
};

}  // namespace korvanel
