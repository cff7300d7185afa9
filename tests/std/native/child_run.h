// Forked children for tests that change the standard streams or must be alone in a process.
#pragma once

#include <functional>
#include <string>

namespace NativeTest {

// Runs body in a forked child, with standard input replaced by stdinFd unless that is -1, and
// returns the text body returned; a child that does not exit normally gives a description of
// how it ended instead ("child ended: ...").
std::string RunInChild(const std::function<std::string()>& body, int stdinFd = -1);

// RunInChild with standard input reading `input` from a pipe; a thread writes it and closes
// the pipe, so any amount fits.
std::string RunWithStdin(const std::string& input, const std::function<std::string()>& body);

// Writes every byte (retrying interrupted writes); false on failure.
bool WriteAll(int fd, const std::string& bytes);

// Reads until end of file; false when the descriptor fails or nothing arrives for timeoutMs.
bool ReadToEnd(int fd, std::string* out, int timeoutMs = 60000);

} // namespace NativeTest
