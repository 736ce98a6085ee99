#pragma once

#include <irrlicht.h>
#include <string>
#include <vector>

//! Reads the little-endian fields of one stored payload from its raw bytes. Never reads
//! past them: a field that does not fit marks the reader short and reads as zero, so a
//! caller decodes a whole layout and then asks once whether it fitted.
class CPayloadReader
{
public:
	//! The bytes are not copied and must outlive the reader.
	explicit CPayloadReader(const std::vector<irr::u8>& bytes);
	CPayloadReader(const irr::u8* bytes, size_t size);

	irr::u8 readByte();
	//! A stored byte read as a flag: non-zero is true.
	bool readBool();
	irr::u16 readU16();
	irr::u32 readUInt();
	irr::s32 readInt();
	irr::f32 readFloat();
	irr::core::vector3df readVector3();
	//! A u32 length followed by that many bytes, every byte kept (also zero bytes).
	std::string readString();
	//! A nested record: its header (u16 tag, u32 size) is read into tag, and the reader
	//! moves past the body, which the returned reader covers. A body that does not fit
	//! marks this reader short and gives an empty reader.
	CPayloadReader readRecord(irr::u16& tag);

	//! Whether count items of at least smallest bytes each can follow; when they cannot
	//! the reader is marked short, so a stored count never drives a long loop.
	bool canHold(irr::u32 count, size_t smallest);
	//! Marks the bytes as not holding the layout being decoded.
	void markShort() { Short = true; }

	//! True when some field did not fit in the bytes.
	bool isShort() const { return Short; }
	//! True when every field fitted and every float read was finite, so that the values
	//! read hold the bytes exactly (JSON has no infinities or NaN).
	bool isFaithful() const { return !Short && !NonFinite; }
	//! Bytes not read yet.
	size_t getRemaining() const { return Size - Pos; }
	//! The bytes from the position to the end, as lowercase hexadecimal.
	std::string remainingHex() const;

	//! Lowercase hexadecimal of the bytes, two digits per byte, no separators.
	static std::string toHex(const std::vector<irr::u8>& bytes, size_t from = 0);
	static std::string toHex(const irr::u8* bytes, size_t size);

private:
	//! Copies count bytes to target, or marks the reader short and zeroes target.
	void take(void* target, size_t count);

	const irr::u8* Bytes;
	size_t Size;
	size_t Pos;
	bool Short;
	bool NonFinite;
};
