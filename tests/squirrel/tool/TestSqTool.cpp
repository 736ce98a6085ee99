// tenvara-sq as a person uses it: script arguments, piped and terminal input, and what
// it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Every test runs the tool by this absolute path, so execv needs no PATH search.
const std::string Tool = std::string(TENVARA_BIN_DIR) + "/tenvara-sq";

struct SResult
{
	// Stays -1 when the child did not exit normally, for example when a signal killed it.
	int status = -1;
	std::string out, err;
};

// Loops because one read returns at most 4096 bytes and a pipe may deliver less; a return of 0
// (end of file) or -1 ends the loop.
std::string readAll(int fd)
{
	std::string s;
	char buf[4096];
	ssize_t n;
	while ((n = read(fd, buf, sizeof buf)) > 0)
		s.append(buf, (size_t)n);
	return s;
}

// Runs the tool with the given arguments and standard input; collects both outputs.
SResult runTool(const std::vector<std::string>& args, const std::string& input)
{
	// Input and errors go through files, not pipes: the whole input is ready before the child
	// starts, and the parent, draining only stdout, cannot stall on a full stderr pipe.
	char inName[] = "/tmp/tsqtool-inXXXXXX";
	char errName[] = "/tmp/tsqtool-errXXXXXX";
	int in = mkstemp(inName), err = mkstemp(errName);
	EXPECT_EQ((ssize_t)input.size(), write(in, input.data(), input.size()));
	// The child shares this file offset through dup2, so it must point back at the start of the
	// input.
	lseek(in, 0, SEEK_SET);
	int out[2];
	EXPECT_EQ(0, pipe(out));
	pid_t pid = fork();
	if (pid == 0)
	{
		dup2(in, 0);
		dup2(out[1], 1);
		dup2(err, 2);
		close(out[0]);
		std::vector<char*> argv{const_cast<char*>(Tool.c_str())};
		for (const std::string& a : args)
			argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		execv(Tool.c_str(), argv.data());
		// Reached only if execv fails; status 127 then shows in the tests.
		_exit(127);
	}
	// Without closing the parent's write end, readAll would never see end of file, because a
	// writer would still hold the pipe open.
	close(out[1]);
	SResult r;
	r.out = readAll(out[0]);
	close(out[0]);
	int status = 0;
	// Waiting only after stdout is drained keeps a child that fills the pipe from blocking
	// forever.
	waitpid(pid, &status, 0);
	r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	// The child's writes moved the shared offset to the end, so rewind before reading them back.
	lseek(err, 0, SEEK_SET);
	r.err = readAll(err);
	close(in);
	close(err);
	unlink(inName);
	unlink(errName);
	return r;
}

std::string writeScript(const std::string& name, const std::string& text)
{
	std::string path = testing::TempDir() + name;
	std::ofstream(path, std::ios::binary) << text;
	return path;
}

TEST(SqTool, ArgumentsAfterTheFileAreVarargsAndArgs)
{
	std::string script = writeScript("args.nut", "print(vargc + \":\" + ARGS.len());\n"
	                                             "for (local i = 0; i < vargc; ++i)\n"
	                                             "  print(vargv[i] + \"=\" + ARGS[i])\n");
	// execv passes "two words" as one argument, since no shell splits it.
	SResult r = runTool({script, "one", "two words"}, "");
	EXPECT_EQ(0, r.status) << r.err;
	EXPECT_EQ("2:2\none=one\ntwo words=two words\n", r.out);
	r = runTool({script}, "");
	EXPECT_EQ("0:0\n", r.out);
}

TEST(SqTool, PipedInputGathersStatementsAndKeepsTopLevelLocals)
{
	// A function body, a table and a verbatim string spread over lines must each be gathered
	// whole, and x keeps its value between statements.
	SResult r = runTool({}, "local x = 6\n"
	                        "function twice(a)\n"
	                        "{\n"
	                        "  return a * 2\n"
	                        "}\n"
	                        "local t = {\n"
	                        "  a = 1,\n"
	                        "  b = @\"two\n"
	                        "lines\"\n"
	                        "}\n"
	                        "x += twice(t.a); print(x)\n"
	                        "if (x > 7) { local x = 1; print(x) }\n"
	                        "print(x + \" \" + t.b)\n"
	                        "local function f() { return \"f\" }\n"
	                        "print(f())\n");
	EXPECT_EQ(0, r.status) << r.err;
	// x starts at 6, twice(1) adds 2 to make 8, the inner block prints its own x of 1, and the
	// outer x is still 8.
	EXPECT_EQ("8\n1\n8 two\nlines\nf\n", r.out);
}

TEST(SqTool, AnErrorInPipedInputStopsWithStatusOne)
{
	// a run-time error and a compile error each end the session, as in a file
	SResult r = runTool({}, "print(1)\nprint(nothing)\nprint(2)\n");
	EXPECT_EQ(1, r.status);
	EXPECT_EQ("1\n", r.out);
	EXPECT_NE(std::string::npos, r.err.find("the index 'nothing' does not exist")) << r.err;
	r = runTool({}, "print(1)\nlocal = 3\nprint(2)\n");
	EXPECT_EQ(1, r.status);
	EXPECT_EQ("1\n", r.out);
	// a statement left open at the end of the input is an error too
	r = runTool({}, "print(1 +");
	EXPECT_EQ(1, r.status);
	EXPECT_NE(std::string::npos, r.err.find("expression expected")) << r.err;
}

TEST(SqTool, RefusesDirectoriesAndReadsDevices)
{
	SResult r = runTool({testing::TempDir()}, "");
	EXPECT_EQ(1, r.status);
	EXPECT_NE(std::string::npos, r.err.find("is a directory")) << r.err;
	// Exactly one newline means the directory is reported in a single line.
	EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
	// /dev/stdin is not a regular file, yet the tool reads the script from it.
	r = runTool({"/dev/stdin"}, "print(\"from stdin\")");
	EXPECT_EQ(0, r.status) << r.err;
	EXPECT_EQ("from stdin\n", r.out);
}

TEST(SqTool, RefusesAStringLiteralAbove64Megabytes)
{
	// 64 MiB is 67108864 bytes, so 1048576 must pass and 67108865 must fail.
	const size_t limit = (size_t)64 << 20;
	for (size_t length : {(size_t)1 << 20, limit + 1})
	{
		std::string text = "local s = \"" + std::string(length, 'a') + "\"\nprint(s.len())\n";
		std::string script = writeScript("long.nut", text);
		SResult r = runTool({script}, "");
		if (length < limit)
		{
			EXPECT_EQ(0, r.status) << r.err;
			EXPECT_EQ(std::to_string(length) + "\n", r.out);
		}
		else
		{
			EXPECT_EQ(1, r.status);
			EXPECT_NE(std::string::npos, r.err.find("string literal too long")) << r.err;
		}
		unlink(script.c_str());
	}
}

// On a terminal the prompt shows, a continued statement gets its own prompt, errors do
// not end the session, and end of input (Ctrl-D) ends the prompt's line.
TEST(SqTool, TerminalSessionEndsItsLineAtEndOfInput)
{
	int master = -1;
	// The child gets a pseudo-terminal as its standard input and output, so the tool sees a
	// terminal.
	pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
	ASSERT_GE(pid, 0);
	if (pid == 0)
	{
		execl(Tool.c_str(), Tool.c_str(), (char*)nullptr);
		_exit(127);
	}
	// The second line continues the function, which should show the "... " prompt; \x04 is the
	// terminal's end-of-file key.
	std::string typed = "function f()\n{ return 4 }\nprint(nothing)\nprint(f())\n\x04";
	ASSERT_EQ((ssize_t)typed.size(), write(master, typed.data(), typed.size()));
	std::string seen;
	char buf[4096];
	for (;;)
	{
		pollfd p{master, POLLIN, 0};
		// Reading stops after 20 seconds of silence or when the child closes its side and read
		// fails.
		if (poll(&p, 1, 20000) <= 0)
			break;
		ssize_t n = read(master, buf, sizeof buf);
		if (n <= 0)
			break;
		seen.append(buf, (size_t)n);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	close(master);
	// Status 0 although print(nothing) failed, since errors on a terminal do not end the session.
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
	EXPECT_NE(std::string::npos, seen.find("... ")) << seen;
	// The terminal turns each \n into \r\n.
	EXPECT_NE(std::string::npos, seen.find("4\r\n")) << seen;
	ASSERT_GE(seen.size(), 6u);
	EXPECT_EQ("sq> \r\n", seen.substr(seen.size() - 6)) << seen;
}

} // namespace
