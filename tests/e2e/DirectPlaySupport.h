#pragma once

// A player started on a document file named on its command line, under a name of its
// own: a symbolic link to the player, whose name becomes the window's instance name, so
// that the window is found among those of other tests.
#include "support/WindowTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class CDirectPlay
{
public:
	CDirectPlay(const std::string& player, const std::vector<std::string>& arguments,
	            const std::string& name)
	    : Name(name + "_" + std::to_string(getpid())), Link(testing::TempDir() + Name),
	      Scratch(Name + ".rgb")
	{
		remove(Link.c_str());
		if (symlink(player.c_str(), Link.c_str()) != 0)
			return;
		std::vector<std::string> argv = {Link};
		argv.insert(argv.end(), arguments.begin(), arguments.end());
		Process.reset(new CChildProcess(argv));
	}
	~CDirectPlay()
	{
		Process.reset();
		remove(Link.c_str());
	}

	//! Waits (up to a minute) for the window. Empty when it is there, else what failed.
	std::string waitForWindow()
	{
		if (!Process || !Process->started())
			return "the player did not start";
		const SCommandResult search = runCommand(
		    "timeout 60 xdotool search --sync --limit 1 --classname " + quoted("^" + Name + "$"));
		if (search.Status != 0)
			return "no window: " + search.Output;
		Window = search.Output.substr(0, search.Output.find('\n'));
		return std::string();
	}

	//! The window's size as "WIDTHxHEIGHT".
	std::string size() const
	{
		const std::string shell = runCommand("xdotool getwindowgeometry --shell " + Window).Output;
		return field(shell, "WIDTH=") + "x" + field(shell, "HEIGHT=");
	}

	//! The window's title.
	std::string caption() const
	{
		const std::string name = runCommand("xdotool getwindowname " + Window).Output;
		return name.substr(0, name.find('\n'));
	}

	//! A picture of the window of the given size (empty when it cannot be taken).
	SWindowShot shot(irr::u32 width, irr::u32 height) const
	{
		SWindowShot picture;
		if (runCommand("import -window " + Window + " -depth 8 rgb:" + quoted(Scratch.Path))
		        .Status != 0)
			return picture;
		picture.Width = width;
		picture.Height = height;
		if (FILE* f = fopen(Scratch.Path.c_str(), "rb"))
		{
			irr::u8 buffer[4096];
			size_t got;
			while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
				picture.Rgb.insert(picture.Rgb.end(), buffer, buffer + got);
			fclose(f);
		}
		return picture;
	}

	//! Waits (up to a minute) for a picture that shows more than a few colours: the
	//! document's scene, not the black of an empty one or the loading screen's two.
	bool waitForScene(irr::u32 width, irr::u32 height, SWindowShot& picture) const
	{
		for (int attempt = 0; attempt < 600; ++attempt)
		{
			picture = shot(width, height);
			if (picture.valid() && countColours(picture) > 16)
				return true;
			usleep(100 * 1000);
		}
		return false;
	}

	static size_t countColours(const SWindowShot& picture)
	{
		std::vector<irr::u32> seen;
		for (size_t i = 0; i + 2 < picture.Rgb.size() && seen.size() <= 64; i += 3)
		{
			const irr::u32 colour =
			    (picture.Rgb[i] << 16) | (picture.Rgb[i + 1] << 8) | picture.Rgb[i + 2];
			if (std::find(seen.begin(), seen.end(), colour) == seen.end())
				seen.push_back(colour);
		}
		return seen.size();
	}

private:
	static std::string field(const std::string& text, const std::string& name)
	{
		const size_t at = text.find(name);
		if (at == std::string::npos)
			return "?";
		const size_t start = at + name.size();
		return text.substr(start, text.find('\n', start) - start);
	}

	const std::string Name;
	const std::string Link;
	TempFile Scratch;
	std::string Window;
	std::unique_ptr<CChildProcess> Process;
};
