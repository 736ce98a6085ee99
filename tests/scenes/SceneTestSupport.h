#pragma once

#include "support/CTestDevice.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include "document/CDravel3DScene.h"
#include "document/CDravelPanoramaScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

//! One headless engine device (null driver) shared by every test of the binary.
inline irr::IrrlichtDevice* sceneTestDevice()
{
	return CTestDevice::shared();
}

//! Fields of a node record header, with the values a test usually does not care about.
struct SNodeRecordHeader
{
	std::string Code = "dmsh";
	irr::s32 Id = 0;
	std::string Name;
	irr::core::vector3df Position;
	irr::core::vector3df Rotation;
	irr::core::vector3df Scale = irr::core::vector3df(1.f, 1.f, 1.f);
	bool Visible = true;
	irr::u32 Culling = 1;
};

//! Opens a tag 9 record and writes its header; the caller closes it with endRecord().
inline void beginNodeRecord(CDravelSerializer& w, const SNodeRecordHeader& h)
{
	w.beginRecord(9);
	w.writeBytes(h.Code.data(), 4);
	w.writeInt(h.Id);
	w.writeString(h.Name.c_str());
	w.writeVector3(h.Position);
	w.writeVector3(h.Rotation);
	w.writeVector3(h.Scale);
	w.writeBool(h.Visible);
	w.writeUInt(h.Culling);
}

//! A tag 10 record holding a mesh node payload without a mesh.
inline void writeEmptyMeshPayload(CDravelSerializer& w, bool collision = true)
{
	w.beginRecord(10);
	w.writeBox(irr::core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
	w.writeBool(false);
	w.writeBool(true);
	w.writeBool(collision);
	w.writeBool(true);
	w.endRecord();
}

//! A tag 10 record holding a camera payload.
inline void writeCameraPayload(CDravelSerializer& w, bool active)
{
	w.beginRecord(10);
	w.writeBox(irr::core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
	w.writeVector3(irr::core::vector3df(0.f, 0.f, 100.f));
	w.writeVector3(irr::core::vector3df(0.f, 1.f, 0.f));
	w.writeFloat(1.f);
	w.writeFloat(0.f);
	w.writeFloat(1.f);
	w.writeFloat(3000.f);
	w.writeBool(active);
	w.endRecord();
}

//! The root record as the authoring tool writes it: type unkn, id -1, ambient light.
inline void beginRootRecord(CDravelSerializer& w, const std::string& name = "root",
                            const irr::video::SColorf& ambient = irr::video::SColorf(0.f, 0.f, 0.f,
                                                                                     0.f))
{
	SNodeRecordHeader root;
	root.Code = "unkn";
	root.Id = -1;
	root.Name = name;
	beginNodeRecord(w, root);
	w.beginRecord(10);
	w.writeColorf(ambient);
	w.endRecord();
}

//! A read file over a private copy of the bytes; one reference for the caller.
inline irr::io::IReadFile* createSceneTestFile(const std::vector<irr::u8>& bytes,
                                               const char* name = "archive")
{
	irr::u8* copy = new irr::u8[bytes.size() + 1];
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	return sceneTestDevice()->getFileSystem()->createMemoryReadFile(copy, (irr::s32)bytes.size(),
	                                                                name, true);
}

//! Writes a scene record (tag 2 with the scene type) whose sub-records come from body,
//! then reads it into a new scene with its own scene manager, as the document loader
//! does. One reference for the caller.
inline CDravelScene* readSceneRecord(irr::s32 type,
                                     const std::function<void(CDravelSerializer&)>& body)
{
	CDravelSerializer writer;
	writer.beginRecord(2);
	writer.writeInt(type);
	body(writer);
	writer.endRecord();
	// A trailing record shows whether the scene stopped at its own end.
	writer.beginRecord(77);
	writer.endRecord();

	irr::io::IReadFile* file = createSceneTestFile(writer.getBytes());
	CDravelDeserializer* reader = new CDravelDeserializer(file, sceneTestDevice(), 0);
	reader->readTag();
	const irr::s32 storedType = reader->readInt();
	irr::scene::ISceneManager* smgr =
	    sceneTestDevice()->getSceneManager()->createNewSceneManager(false);
	CDravelScene* scene =
	    storedType == 1 ? (CDravelScene*)new CDravelPanoramaScene(smgr) : new CDravel3DScene(smgr);
	smgr->drop();
	scene->readPayload(reader, false);
	EXPECT_EQ(reader->readTag(), 77) << "the scene did not end at its record's end";
	reader->drop();
	file->drop();
	return scene;
}

//! Reads a node tree whose root record's sub-records come from body.
inline CDravelScene*
readNodeTree(const std::function<void(CDravelSerializer&)>& body,
             const std::string& rootName = "root",
             const irr::video::SColorf& ambient = irr::video::SColorf(0.f, 0.f, 0.f, 0.f))
{
	return readSceneRecord(0,
	                       [&](CDravelSerializer& w)
	                       {
		                       w.beginRecord(8);
		                       beginRootRecord(w, rootName, ambient);
		                       body(w);
		                       w.endRecord();
		                       w.endRecord();
	                       });
}

//! The children of a node as a vector, in child order.
inline std::vector<irr::scene::ISceneNode*> childrenOf(irr::scene::ISceneNode* node)
{
	std::vector<irr::scene::ISceneNode*> out;
	for (irr::scene::ISceneNode* child : node->getChildren())
		out.push_back(child);
	return out;
}

//! The scene manager's root node of a scene.
inline irr::scene::ISceneNode* rootOf(CDravelScene* scene)
{
	return scene->getSceneManager()->getRootSceneNode();
}
