// The session's wire format: what the bridge and the session server (dos_session.asm)
// put into each other's files in the bridge's own folder, drive Y:. The server finds
// each file by its name there; every file is put there whole (written under another
// name and renamed), so that the other side never reads half of one.
#pragma once

#include <cstddef>
#include <string_view>

#include "dosbox/wire/nasm_include.h"

namespace dosbox::session_wire {

// The files in Y:.
inline constexpr std::string_view kRequestFile = "REQ.BIN";        // the bridge's request
inline constexpr std::string_view kAnswerFile = "STATUS.BIN";      // the server's answer
inline constexpr std::string_view kScreenTailFile = "TAIL.BIN";    // a program's last frame
inline constexpr std::string_view kOutputFile = "OUT.TXT";         // captured standard output
inline constexpr std::string_view kErrorsFile = "ERR.TXT";         // captured standard error
inline constexpr std::string_view kKeyQuestionFile = "KEYREQ.BIN"; // a keyboard read, asked
inline constexpr std::string_view kKeyAnswerFile = "KEYANS.BIN";   // its answer
inline constexpr std::string_view kKeyQuestionNew = "KEYREQ.NEW";  // the question being written
inline constexpr std::string_view kKeyEndFile = "KEYEND.BIN";      // the program is to end
inline constexpr std::string_view kServerProgram = "SERVER.COM";   // the session server
inline constexpr std::string_view kConsoleProgram = "CONSOLE.COM"; // the console link
inline constexpr std::string_view kStartBatch = "RUN.BAT";         // run at the emulator's start

// A request (REQ.BIN): a fixed part, then the program to start, ASCIIZ.
inline constexpr std::size_t kRequestNumberAt = 0;
inline constexpr std::size_t kRequestFlagsAt = 1;
inline constexpr std::size_t kDriveCountAt = 2;
inline constexpr std::size_t kDrivesAt = 3;      // 0 = A:, each rescanned first
inline constexpr std::size_t kMostDrives = 13;
inline constexpr std::size_t kTokenAt = 16;      // sixteen bytes the answer repeats
inline constexpr std::size_t kTokenSize = 16;
inline constexpr std::size_t kTailAt = 32;       // as at offset 80h of a PSP: length, text, CR
inline constexpr std::size_t kMostTailCharacters = 126;
inline constexpr std::size_t kProgramAt = 160;   // "C:\GORVI.EXE", ASCIIZ
inline constexpr std::size_t kMostProgramCharacters = 127;
inline constexpr std::size_t kShortestRequest = kProgramAt + 1;
// A request number the server takes as none yet, so that the first is never taken for done.
inline constexpr unsigned char kNoRequestYet = 0xFF;

static_assert(kDrivesAt + kMostDrives <= kTokenAt && kTokenAt + kTokenSize <= kTailAt &&
              kTailAt + 1 + kMostTailCharacters + 1 <= kProgramAt);

// The request's flags.
inline constexpr unsigned char kCaptured = 1;          // input from NUL, output and errors into files
inline constexpr unsigned char kQuit = 2;              // end the session instead
inline constexpr unsigned char kErrorsWithOutput = 4;  // errors into OUT.TXT too, in the order written
inline constexpr unsigned char kHostKeyboard = 8;      // keyboard reads asked of the bridge
inline constexpr unsigned char kConsoleLink = 16;      // screen and keys through the console link

// The answer (STATUS.BIN): the request's number and token, then the exit word (two
// bytes), or the load error's mark and DOS's error code (a word).
inline constexpr std::size_t kAnswerNumberAt = 0;
inline constexpr std::size_t kAnswerTokenAt = 1;
inline constexpr std::size_t kAnswerResultAt = kAnswerTokenAt + kTokenSize;
inline constexpr std::size_t kStartedAnswerSize = kAnswerResultAt + 2;
inline constexpr std::size_t kLoadErrorAnswerSize = kAnswerResultAt + 3;
inline constexpr char kLoadErrorMark = 'E';

// A program's last frame (TAIL.BIN), handed over by the console link through the server
// instead of the serial line: the count of bytes the line carried before it (a word,
// mod 65536), then the link's bytes that follow them, up to the program's end.
inline constexpr std::size_t kScreenTailCountSize = 2;
inline constexpr std::size_t kMostScreenTail = 8192;  // twice the link's ring

// A keyboard question (KEYREQ.BIN): its kind, then a count (a word).
inline constexpr std::size_t kKeyQuestionSize = 3;
inline constexpr char kAskCharacter = 'C';   // one character
inline constexpr char kAskLine = 'L';        // a line of at most the count, the rest kept
inline constexpr char kAskWholeLine = 'W';   // the same, the rest of a longer line dropped
inline constexpr char kAskWaiting = 'P';     // whether a character is there: 1 and it, or 0
inline constexpr std::size_t kMostLineCount = 128;
// Put beside an answer at the end of the input (before it) when the program kept reading
// after the end: the server then ends the program, with this exit code.
inline constexpr unsigned char kInputEndExitCode = 255;

// The console link's interrupt (INT 2Fh, AH = this), by which the server asks whether
// the link is resident and tells it of each program's begin and end.
inline constexpr unsigned char kConsoleLinkMultiplex = 0xD4;
inline constexpr unsigned char kLinkAskResident = 0;  // AL = 0FFh and BX = the signature then
inline constexpr unsigned char kLinkBegin = 1;
inline constexpr unsigned char kLinkEnd = 2;
inline constexpr std::string_view kLinkSignature = "KV";
// CL with kLinkBegin (BX = the caller's PSP, CH = the driver's options with the second bit).
inline constexpr unsigned char kLinkBeginClears = 1;        // the screen cleared first
inline constexpr unsigned char kLinkBeginOptionsInCh = 2;   // the options not waited for on the line
// CL with kLinkEnd (BX = the exit word).
inline constexpr unsigned char kLinkEndWaits = 1;           // until all was sent, about a second at most
inline constexpr unsigned char kLinkEndHandsOver = 2;       // what is not sent yet into ES:DI instead

// The same for the DOS side (wire/session_wire.inc).
inline constexpr wire::NasmConstant kNasmConstants[] = {
    wire::nasm_y_file("REQUEST_FILE", kRequestFile, "the bridge's request"),
    wire::nasm_y_file("ANSWER_FILE", kAnswerFile, "the server's answer"),
    wire::nasm_y_file("SCREEN_TAIL_FILE", kScreenTailFile, "a program's last frame"),
    wire::nasm_y_file("OUTPUT_FILE", kOutputFile, "captured standard output"),
    wire::nasm_y_file("ERRORS_FILE", kErrorsFile, "captured standard error"),
    wire::nasm_y_file("KEY_QUESTION_FILE", kKeyQuestionFile, "a keyboard read, asked"),
    wire::nasm_y_file("KEY_ANSWER_FILE", kKeyAnswerFile, "its answer"),
    wire::nasm_y_file("KEY_QUESTION_NEW", kKeyQuestionNew, "the question being written"),
    wire::nasm_y_file("KEY_END_FILE", kKeyEndFile, "the program is to end"),
    wire::nasm_number("REQUEST_NUMBER_AT", kRequestNumberAt, ""),
    wire::nasm_number("REQUEST_FLAGS_AT", kRequestFlagsAt, ""),
    wire::nasm_number("DRIVE_COUNT_AT", kDriveCountAt, ""),
    wire::nasm_number("DRIVES_AT", kDrivesAt, "0 = A:"),
    wire::nasm_number("TOKEN_AT", kTokenAt, ""),
    wire::nasm_number("TOKEN_SIZE", kTokenSize, ""),
    wire::nasm_number("TAIL_AT", kTailAt, "as at offset 80h of a PSP"),
    wire::nasm_number("PROGRAM_AT", kProgramAt, "ASCIIZ"),
    wire::nasm_number("SHORTEST_REQUEST", kShortestRequest, ""),
    wire::nasm_number("NO_REQUEST_YET", kNoRequestYet, "no request number is this"),
    wire::nasm_number("FLAG_CAPTURED", kCaptured, ""),
    wire::nasm_number("FLAG_QUIT", kQuit, ""),
    wire::nasm_number("FLAG_ERRORS_WITH_OUTPUT", kErrorsWithOutput, ""),
    wire::nasm_number("FLAG_HOST_KEYBOARD", kHostKeyboard, ""),
    wire::nasm_number("FLAG_CONSOLE_LINK", kConsoleLink, ""),
    wire::nasm_number("ANSWER_NUMBER_AT", kAnswerNumberAt, ""),
    wire::nasm_number("ANSWER_TOKEN_AT", kAnswerTokenAt, ""),
    wire::nasm_number("ANSWER_RESULT_AT", kAnswerResultAt, "after the number and token"),
    wire::nasm_number("STARTED_ANSWER_SIZE", kStartedAnswerSize, ""),
    wire::nasm_number("LOAD_ERROR_ANSWER_SIZE", kLoadErrorAnswerSize, ""),
    wire::nasm_number("LOAD_ERROR_MARK", kLoadErrorMark, ""),
    wire::nasm_number("SCREEN_TAIL_COUNT_SIZE", kScreenTailCountSize, "the line's count before the bytes"),
    wire::nasm_number("MOST_SCREEN_TAIL", kMostScreenTail, "what the link may hand over"),
    wire::nasm_number("KEY_QUESTION_SIZE", kKeyQuestionSize, ""),
    wire::nasm_number("ASK_CHARACTER", kAskCharacter, ""),
    wire::nasm_number("ASK_LINE", kAskLine, ""),
    wire::nasm_number("ASK_WHOLE_LINE", kAskWholeLine, ""),
    wire::nasm_number("ASK_WAITING", kAskWaiting, ""),
    wire::nasm_number("MOST_LINE_COUNT", kMostLineCount, ""),
    wire::nasm_number("INPUT_END_EXIT_CODE", kInputEndExitCode, "a program ended at the input's end"),
    wire::nasm_number("LINK_MULTIPLEX", kConsoleLinkMultiplex, "INT 2Fh, AH"),
    wire::nasm_number("LINK_ASK_RESIDENT", kLinkAskResident, "AL"),
    wire::nasm_number("LINK_BEGIN", kLinkBegin, "AL"),
    wire::nasm_number("LINK_END", kLinkEnd, "AL"),
    wire::nasm_text("LINK_SIGNATURE", kLinkSignature, "BX when resident"),
    wire::nasm_number("LINK_BEGIN_CLEARS", kLinkBeginClears, "CL with LINK_BEGIN"),
    wire::nasm_number("LINK_BEGIN_OPTIONS_IN_CH", kLinkBeginOptionsInCh, "CL with LINK_BEGIN"),
    wire::nasm_number("LINK_END_WAITS", kLinkEndWaits, "CL with LINK_END"),
    wire::nasm_number("LINK_END_HANDS_OVER", kLinkEndHandsOver, "CL with LINK_END"),
};

}  // namespace dosbox::session_wire
