#pragma once

// A published player run as its own process under the X server and looked at from the
// outside: its window is found by its instance name, given the input focus, driven with
// xdotool and photographed with ImageMagick's import.
#include "support/PlayerTestSupport.h"
#include "support/ProcessSupport.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

//! A picture of a window as 8-bit RGB rows.
struct SWindowShot
{
	irr::u32 Width = 0;
	irr::u32 Height = 0;
	std::vector<irr::u8> Rgb;

	bool valid() const { return Width && Height && Rgb.size() == (size_t)Width * Height * 3; }
	irr::video::SColor at(irr::u32 x, irr::u32 y) const
	{
		const irr::u8* p = &Rgb[((size_t)y * Width + x) * 3];
		return irr::video::SColor(255, p[0], p[1], p[2]);
	}
	//! The bytes of a rectangle (clipped to the picture), for comparing a region.
	std::vector<irr::u8> region(const irr::core::recti& r) const
	{
		std::vector<irr::u8> bytes;
		for (irr::s32 y = irr::core::max_(0, r.UpperLeftCorner.Y);
		     y < irr::core::min_((irr::s32)Height, r.LowerRightCorner.Y); ++y)
			for (irr::s32 x = irr::core::max_(0, r.UpperLeftCorner.X);
			     x < irr::core::min_((irr::s32)Width, r.LowerRightCorner.X); ++x)
			{
				const irr::u8* p = &Rgb[((size_t)y * Width + (size_t)x) * 3];
				bytes.insert(bytes.end(), p, p + 3);
			}
		return bytes;
	}
};

//! Whether two colours differ by at most the tolerance in every channel.
inline bool colourNear(irr::video::SColor a, irr::video::SColor b, irr::u32 tolerance = 24)
{
	return (irr::u32)abs((int)a.getRed() - (int)b.getRed()) <= tolerance &&
	       (irr::u32)abs((int)a.getGreen() - (int)b.getGreen()) <= tolerance &&
	       (irr::u32)abs((int)a.getBlue() - (int)b.getBlue()) <= tolerance;
}

//! A document published with the software renderer and played in a window of its own.
class CWindowedPlayer
{
public:
	//! Publishes the document bytes with the burnings renderer, 32 bits, at the size given.
	CWindowedPlayer(const Bytes& document, irr::u32 width, irr::u32 height, const std::string& name)
	    : Width(width), Height(height), Document(name + ".drvl"), Published(name),
	      Scratch(name + ".rgb")
	{
		Document.write(document);
		const std::string publisher = std::string(TENVARA_BIN_DIR) + "/tenvara-publish";
		PublishResult =
		    runCommand(quoted(publisher) + " " + quoted(Document.Path) + " -o " +
		               quoted(Published.Path) + " --driver burnings --bits 32 --width " +
		               std::to_string(width) + " --height " + std::to_string(height));
	}

	//! Starts the player and waits (up to a minute) for its window; gives it the focus.
	//! Empty when all went well, otherwise what failed.
	std::string start()
	{
		if (PublishResult.Status != 0)
			return "publishing failed: " + PublishResult.Output;
		Process.reset(new CChildProcess({Published.Path, "-windowed"}));
		if (!Process->started())
			return "the player did not start";
		const std::string instance = Published.Path.substr(Published.Path.rfind('/') + 1);
		const SCommandResult search =
		    runCommand("timeout 60 xdotool search --sync --limit 1 --classname " +
		               quoted("^" + instance + "$"));
		if (search.Status != 0)
			return "no window: " + search.Output;
		Window = search.Output.substr(0, search.Output.find('\n'));
		// Without a window manager nothing gives the window the focus: the test does, as
		// a click would.
		if (runCommand("xdotool windowfocus --sync " + Window).Status != 0)
			return "the window did not take the focus";
		return std::string();
	}

	//! Runs xdotool with the arguments; true when it succeeded.
	bool xdotool(const std::string& arguments) const
	{
		return runCommand("xdotool " + arguments).Status == 0;
	}
	//! Moves the real pointer to a point of the window.
	bool pointTo(irr::s32 x, irr::s32 y) const
	{
		return xdotool("mousemove --window " + Window + " " + std::to_string(x) + " " +
		               std::to_string(y));
	}
	//! Presses and releases the left button at a point of the window.
	bool clickAt(irr::s32 x, irr::s32 y) const { return pointTo(x, y) && xdotool("click 1"); }
	//! Presses and releases a key (an X key name such as "Tab").
	bool key(const std::string& name) const { return xdotool("key " + name); }

	SWindowShot shot() const
	{
		SWindowShot picture;
		if (runCommand("import -window " + Window + " -depth 8 rgb:" + quoted(Scratch.Path))
		        .Status != 0)
			return picture;
		picture.Width = Width;
		picture.Height = Height;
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

	//! Takes pictures until one passes the check, at most for the given time. Returns the
	//! last picture taken; passed tells whether it passed.
	SWindowShot waitFor(const std::function<bool(const SWindowShot&)>& check, bool& passed,
	                    int timeoutMs = 60000) const
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
		SWindowShot picture;
		passed = false;
		do
		{
			picture = shot();
			if (picture.valid() && check(picture))
			{
				passed = true;
				break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		} while (std::chrono::steady_clock::now() < end);
		return picture;
	}

	//! Waits until two pictures in a row are alike: the player has drawn its frames and
	//! nothing moves.
	SWindowShot waitForStill(bool& passed, int timeoutMs = 60000) const
	{
		SWindowShot previous;
		return waitFor(
		    [&](const SWindowShot& p)
		    {
			    const bool same = p.Rgb == previous.Rgb;
			    previous = p;
			    return same;
		    },
		    passed, timeoutMs);
	}

	//! Waits for the player to end; true with its status when it did.
	bool waitForExit(int timeoutMs, int& status) { return Process->waitForExit(timeoutMs, status); }

	const irr::u32 Width;
	const irr::u32 Height;
	std::string Window;

private:
	TempFile Document;
	TempFile Published;
	TempFile Scratch;
	SCommandResult PublishResult;
	std::unique_ptr<CChildProcess> Process;
};
