#pragma once

#include <irrlicht.h>
#include <vector>

//! Makes the garden's sounds as 16-bit mono wave files: the splashing of a fountain, made
//! to loop without a seam, and a bird's short song. The same bytes come out on every run.
class CSoundSynthesis
{
public:
	static const irr::u32 SampleRate = 22050;

	//! Four seconds of running water: filtered noise that swells and settles, with
	//! bubbling drops. Its end joins its start, so it loops without a click.
	static std::vector<irr::u8> createFountainLoop();
	//! Three rising chirps and a trill, about two thirds of a second.
	static std::vector<irr::u8> createBirdSong();

	//! The samples (-1 .. 1, clipped) as the bytes of a 16-bit mono wave file.
	static std::vector<irr::u8> encodeWave(const std::vector<irr::f32>& samples);

private:
	//! Adds a rising bubble tone at the start sample, wrapping round the end of the loop.
	static void addBubble(std::vector<irr::f32>& loop, irr::u32 start, irr::f32 pitch,
	                      irr::f32 level);
	//! Adds a chirp gliding from one pitch to another, shaped by a smooth envelope.
	static void addChirp(std::vector<irr::f32>& song, irr::f32 startSeconds, irr::f32 lengthSeconds,
	                     irr::f32 fromHz, irr::f32 toHz, irr::f32 level);
};
