#pragma once

#include <chrono>
#include <cstdio>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

//! Output and exit status of a shell command.
struct SCommandResult
{
	int Status = -1;
	std::string Output;
};

//! Runs a shell command (stderr joined to stdout) and waits for it.
inline SCommandResult runCommand(const std::string& command)
{
	SCommandResult result;
	FILE* pipe = popen((command + " 2>&1").c_str(), "r");
	if (!pipe)
		return result;
	char buffer[512];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		result.Output.append(buffer, got);
	const int status = pclose(pipe);
	result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

inline std::string quoted(const std::string& text)
{
	std::string out = "'";
	for (char c : text)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

//! A child process started without a shell; killed if still running at destruction.
class CChildProcess
{
public:
	//! withoutLeakCheck: the child does not report leaks at exit (for runs through the
	//! OpenGL driver, whose system libraries are unloaded before the report and so
	//! cannot be told apart from the program's own allocations).
	//! withDefaultSignals: every signal has its default action in the child, whatever
	//! the test runner ignores or blocks (for tests that end the child with a signal).
	explicit CChildProcess(const std::vector<std::string>& arguments, bool withoutLeakCheck = false,
	                       bool withDefaultSignals = false)
	{
		std::vector<char*> argv;
		for (const std::string& a : arguments)
			argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(0);

		std::vector<std::string> environment;
		std::string asanOptions = "ASAN_OPTIONS=";
		for (char** e = environ; *e; ++e)
		{
			const std::string entry = *e;
			if (entry.compare(0, asanOptions.size(), asanOptions) == 0)
				asanOptions = entry + ":";
			else
				environment.push_back(entry);
		}
		if (withoutLeakCheck)
			asanOptions += "detect_leaks=0";
		environment.push_back(asanOptions);
		std::vector<char*> envp;
		for (const std::string& e : environment)
			envp.push_back(const_cast<char*>(e.c_str()));
		envp.push_back(0);

		posix_spawnattr_t attributes;
		posix_spawnattr_init(&attributes);
		if (withDefaultSignals)
		{
			sigset_t all, none;
			sigfillset(&all);
			sigemptyset(&none);
			posix_spawnattr_setsigdefault(&attributes, &all);
			posix_spawnattr_setsigmask(&attributes, &none);
			posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
		}
		if (posix_spawn(&Pid, argv[0], 0, &attributes, argv.data(), envp.data()) != 0)
			Pid = -1;
		posix_spawnattr_destroy(&attributes);
	}
	~CChildProcess()
	{
		if (Pid > 0 && !Exited)
		{
			kill(Pid, SIGKILL);
			waitpid(Pid, 0, 0);
		}
	}

	bool started() const { return Pid > 0; }
	pid_t pid() const { return Pid; }

	//! Waits up to the given time; true when the process ended, with its exit status
	//! (-1 when it ended through a signal).
	bool waitForExit(int timeoutMs, int& exitStatus)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
		while (std::chrono::steady_clock::now() < end)
		{
			int status = 0;
			const pid_t done = waitpid(Pid, &status, WNOHANG);
			if (done == Pid)
			{
				Exited = true;
				exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
				Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return false;
	}

	//! The signal that ended the process, 0 when it exited by itself (after waitForExit).
	int terminatingSignal() const { return Signal; }

private:
	pid_t Pid = -1;
	bool Exited = false;
	int Signal = 0;
};
