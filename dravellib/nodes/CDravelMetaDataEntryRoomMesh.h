#pragma once

#include "IDravelMetaDataEntry.h"

//! Metadata entry type 0: a grid of cell bytes with a table of cell textures and a few
//! settings. The player stores, reads and clones it but computes nothing from it.
class CDravelMetaDataEntryRoomMesh : public IDravelMetaDataEntry
{
public:
	enum
	{
		Type = 0,
		CellTextureCount = 21
	};

	CDravelMetaDataEntryRoomMesh();
	~CDravelMetaDataEntryRoomMesh() override;

	irr::s32 getType() const override { return Type; }
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;
	IDravelMetaDataEntry* clone() const override;

	irr::s32 getGridWidth() const { return GridWidth; }
	irr::s32 getGridHeight() const { return GridHeight; }
	//! Replaces the grid by one of width x height cells, all 0. Ignored unless both are
	//! greater than 0 and differ from the current size.
	void setGridSize(irr::s32 width, irr::s32 height);
	//! The cell in column x of row y; 0 outside the grid.
	irr::u8 getCell(irr::s32 x, irr::s32 y) const;
	//! Ignored outside the grid.
	void setCell(irr::s32 x, irr::s32 y, irr::u8 value);
	//! The cells row after row (GridWidth * GridHeight bytes; empty without a grid).
	const irr::core::array<irr::u8>& getCells() const { return Cells; }

	//! Cell textures 1 to 20; slot 0 and indexes outside the table answer null.
	irr::video::ITexture* getCellTexture(irr::s32 index) const;
	//! Grabs the texture and drops the previous one; ignored for slot 0 and outside the table.
	void setCellTexture(irr::s32 index, irr::video::ITexture* texture);

	irr::s32 getMode() const { return Mode; }
	//! Accepts 0, 1 and 2; any other value keeps the current mode.
	void setMode(irr::s32 mode);

	irr::video::ITexture* getTexture() const { return Texture; }
	void setTexture(irr::video::ITexture* texture);

	irr::f32 getValue() const { return Value; }
	void setValue(irr::f32 value) { Value = value; }

	const irr::core::vector3df& getVector() const { return Vector; }
	void setVector(const irr::core::vector3df& vector) { Vector = vector; }

private:
	//! Reads the stored cell block of count bytes into the grid, as far as it fits.
	void readCells(CDravelDeserializer* reader, irr::s64 count);

	irr::s32 GridWidth;
	irr::s32 GridHeight;
	irr::core::array<irr::u8> Cells;
	irr::video::ITexture* CellTextures[CellTextureCount];
	irr::s32 Mode;
	irr::video::ITexture* Texture;
	irr::f32 Value;
	irr::core::vector3df Vector;
};
