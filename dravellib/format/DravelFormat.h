#pragma once

#include <irrlicht.h>

//! The chunked document format's fixed values: the file header and every record tag.
//! Readers, writers and tools take their numbers from here and nowhere else.
namespace DravelFormat
{
//! The file header starts with one of these magics (the two are equivalent) ...
constexpr char Magic[5] = "drvl";
constexpr char MagicUpper[5] = "drvL";
//! ... followed by four version characters.
constexpr char CurrentVersion[5] = "0220";

//! True when the four bytes are one of the two magics.
inline bool isMagic(const void* bytes)
{
	const char* b = static_cast<const char*>(bytes);
	return b[0] == 'd' && b[1] == 'r' && b[2] == 'v' && (b[3] == 'l' || b[3] == 'L');
}

//! Record tags (u16) of the whole format. Within a record kind the same number can mean
//! something else only where the enclosing record says so (panorama 1002..1007).
enum E_DRAVEL_RECORD_TAG : irr::u16
{
	EDRT_DOCUMENT = 1,
	EDRT_SCENE = 2,
	//! Inside a hotspot's payload: its data record and, nested in that, its click settings.
	EDRT_HOTSPOT_DATA = 3,
	EDRT_HOTSPOT_GO_TO_SCENE = 4,
	EDRT_HOTSPOT_OPEN_WEBSITE = 5,
	EDRT_HOTSPOT_EXECUTE_SCRIPT = 6,
	EDRT_NODE_TREE = 8,
	EDRT_NODE_RECORD = 9,
	EDRT_NODE_PAYLOAD = 10,
	EDRT_MATERIAL = 11,
	EDRT_ARCHIVE = 12,
	EDRT_ARCHIVE_ENTRY = 13,
	EDRT_STATIC_MESH = 14,
	EDRT_MESH_BUFFER = 15,
	EDRT_INDICES = 16,
	EDRT_VERTICES = 17,
	EDRT_VERTICES_2TCOORDS = 18,
	EDRT_VERTICES_TANGENTS = 19,
	EDRT_SETTINGS = 20,
	EDRT_SETTINGS_21 = 21,
	EDRT_SETTINGS_22 = 22,
	EDRT_SCENE_PARAMETERS = 24,
	EDRT_BEHAVIOUR = 25,
	EDRT_SCENE_NAME = 26,
	EDRT_MESH_SOURCE_NAME = 27,
	EDRT_SCRIPT = 28,
	EDRT_ACTION_LIST = 29,
	EDRT_ACTION = 30,
	EDRT_METADATA = 31,
	EDRT_METADATA_ENTRY = 32,
	EDRT_JOINT = 33,
	EDRT_ANIMATION_RANGE = 34,
	EDRT_SETTINGS_35 = 35,
	EDRT_SETTINGS_36 = 36,
	EDRT_PANORAMA_RESOLUTION = 1002,
	EDRT_START_SCENE = 1004,
	EDRT_PANORAMA_SETTINGS = 1005,
	EDRT_PANORAMA_TEXTURE = 1006,
	EDRT_DEFAULT_VIEW = 1007
};

//! Behaviour type ids of the document's behaviour family.
constexpr irr::s32 FirstBehaviourType = 100;
constexpr irr::s32 LastBehaviourType = 113;

//! Node records nested deeper than this are skipped by size, so a hostile document
//! cannot exhaust the stack.
constexpr irr::s32 MaxNodeDepth = 256;
} // namespace DravelFormat
