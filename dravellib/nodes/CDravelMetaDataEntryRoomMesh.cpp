#include "CDravelMetaDataEntryRoomMesh.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

namespace
{
//! Bytes that can still be read before end: the smaller of the distance to end and
//! the data left in the file.
s64 bytesAvailable(CDravelDeserializer* reader, long end)
{
	const s64 toEnd = (s64)end - (s64)reader->getPos();
	const s64 inFile = (s64)reader->getBytesLeft();
	const s64 left = toEnd < inFile ? toEnd : inFile;
	return left > 0 ? left : 0;
}

void replaceTexture(video::ITexture*& slot, video::ITexture* texture)
{
	if (slot == texture)
		return;
	if (texture)
		texture->grab();
	if (slot)
		slot->drop();
	slot = texture;
}
} // namespace

CDravelMetaDataEntryRoomMesh::CDravelMetaDataEntryRoomMesh()
    : GridWidth(0), GridHeight(0), Mode(0), Texture(0), Value(1.5f), Vector(0.f, 0.f, 0.f)
{
	for (s32 i = 0; i < CellTextureCount; ++i)
		CellTextures[i] = 0;
}

CDravelMetaDataEntryRoomMesh::~CDravelMetaDataEntryRoomMesh()
{
	for (s32 i = 0; i < CellTextureCount; ++i)
		replaceTexture(CellTextures[i], 0);
	replaceTexture(Texture, 0);
}

void CDravelMetaDataEntryRoomMesh::setGridSize(s32 width, s32 height)
{
	if (width <= 0 || height <= 0)
		return;
	if (width == GridWidth && height == GridHeight)
		return;
	GridWidth = width;
	GridHeight = height;
	Cells.clear();
	Cells.set_used((u32)width * (u32)height);
	for (u32 i = 0; i < Cells.size(); ++i)
		Cells[i] = 0;
}

u8 CDravelMetaDataEntryRoomMesh::getCell(s32 x, s32 y) const
{
	if (x < 0 || y < 0 || x >= GridWidth || y >= GridHeight)
		return 0;
	return Cells[(u32)y * (u32)GridWidth + (u32)x];
}

void CDravelMetaDataEntryRoomMesh::setCell(s32 x, s32 y, u8 value)
{
	if (x < 0 || y < 0 || x >= GridWidth || y >= GridHeight)
		return;
	Cells[(u32)y * (u32)GridWidth + (u32)x] = value;
}

video::ITexture* CDravelMetaDataEntryRoomMesh::getCellTexture(s32 index) const
{
	if (index <= 0 || index >= CellTextureCount)
		return 0;
	return CellTextures[index];
}

void CDravelMetaDataEntryRoomMesh::setCellTexture(s32 index, video::ITexture* texture)
{
	if (index <= 0 || index >= CellTextureCount)
		return;
	replaceTexture(CellTextures[index], texture);
}

void CDravelMetaDataEntryRoomMesh::setMode(s32 mode)
{
	if (mode >= 0 && mode <= 2)
		Mode = mode;
}

void CDravelMetaDataEntryRoomMesh::setTexture(video::ITexture* texture)
{
	replaceTexture(Texture, texture);
}

void CDravelMetaDataEntryRoomMesh::writePayload(CDravelSerializer* writer)
{
	writer->writeInt(0);
	writer->writeInt(GridWidth);
	writer->writeInt(GridHeight);
	if (!Cells.empty())
		writer->writeBytes(Cells.const_pointer(), Cells.size());
	writer->writeTextureReference(0);
	for (s32 i = 1; i < CellTextureCount; ++i)
		writer->writeTextureReference(CellTextures[i]);
	writer->writeInt(Mode);
	writer->writeTextureReference(Texture);
	writer->writeFloat(Value);
	writer->writeVector3(Vector);
}

void CDravelMetaDataEntryRoomMesh::readPayload(CDravelDeserializer* reader)
{
	const long end = reader->getCurrentEnd();
	reader->readInt();
	const s32 width = reader->readInt();
	const s32 height = reader->readInt();

	// The cell block must lie inside the entry record. A larger one is not allocated:
	// the rest of the payload cannot be located, so the entry keeps what it had.
	const s64 count = (s64)width * (s64)height;
	if (count > bytesAvailable(reader, end))
	{
		reader->seek(end);
		return;
	}

	setGridSize(width, height);
	if (count > 0 && !Cells.empty())
		readCells(reader, count);

	reader->readTextureReference();
	for (s32 i = 1; i < CellTextureCount; ++i)
		setCellTexture(i, reader->readTextureReference());

	setMode(reader->readInt());
	setTexture(reader->readTextureReference());
	Value = reader->readFloat();
	Vector = reader->readVector3();
}

void CDravelMetaDataEntryRoomMesh::readCells(CDravelDeserializer* reader, s64 count)
{
	// A stored block that does not match the grid (the grid was kept because the stored
	// size was not positive) fills as many cells as it can; the rest is stepped over.
	const u32 cellCount = Cells.size();
	const u32 fitting = count < (s64)cellCount ? (u32)count : cellCount;
	reader->readBytes(Cells.pointer(), fitting);
	if (count > (s64)fitting)
		reader->seek(reader->getPos() + (long)(count - fitting));
}

IDravelMetaDataEntry* CDravelMetaDataEntryRoomMesh::clone() const
{
	CDravelMetaDataEntryRoomMesh* copy = new CDravelMetaDataEntryRoomMesh();
	copy->GridWidth = GridWidth;
	copy->GridHeight = GridHeight;
	copy->Cells = Cells;
	for (s32 i = 1; i < CellTextureCount; ++i)
		copy->setCellTexture(i, CellTextures[i]);
	copy->Mode = Mode;
	copy->setTexture(Texture);
	copy->Value = Value;
	copy->Vector = Vector;
	return copy;
}
