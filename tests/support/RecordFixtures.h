#pragma once

// Records written with the program's writer for the tests of the inspector and the builder:
// action records and lists, an on-click payload, and the files of an archive (a small PNG
// image and a skinned mesh in the archive's layout).

#include "actions/CTNActionFactory.h"
#include "engine/CRef.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelSerializer.h"

#include <functional>
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <vector>

//! Writes part of a record's bytes.
using RecordBody = std::function<void(CDravelSerializer&)>;

//! The bytes a writer body produces.
inline std::vector<irr::u8> bytesOf(const RecordBody& body)
{
	CDravelSerializer w;
	body(w);
	return w.getBytes();
}

//! A new action of the class, owned by the returned reference.
template <class T>
CRef<T> newAction()
{
	return CRef<T>::adopt(static_cast<T*>(CTNActionFactory::createAction(T::TypeId, 0, 0)));
}

//! Attaches a behaviour to a node and gives up the creator's reference.
inline void attach(irr::scene::ISceneNode* node, irr::scene::ISceneNodeAnimator* behaviour)
{
	node->addAnimator(behaviour);
	behaviour->drop();
}

//! An action record (tag 30) of the id whose payload the body writes.
inline void writeActionRecord(CDravelSerializer& w, irr::u32 type, const RecordBody& body)
{
	w.beginRecord(30);
	w.writeUInt(type);
	body(w);
	w.endRecord();
}

//! A quit action record.
inline void writeQuit(CDravelSerializer& w)
{
	writeActionRecord(w, 14, [](CDravelSerializer& q) { q.writeUInt(0); });
}

//! A list record (tag 29) holding levels conditionals, each in the list of the one before,
//! the innermost list holding a quit action.
inline void writeNestedConditionals(CDravelSerializer& w, int levels)
{
	w.beginRecord(29);
	if (levels == 0)
		writeQuit(w);
	else
		writeActionRecord(w, 17,
		                  [&](CDravelSerializer& c)
		                  {
			                  c.writeUInt(0);
			                  c.writeString("v");
			                  c.writeUInt(0);
			                  c.writeUInt(0);
			                  c.writeString("1");
			                  c.writeUInt(1);
			                  writeNestedConditionals(c, levels - 1);
		                  });
	w.endRecord();
}

//! A behaviour record's bytes after its id: the two flags of an on-click behaviour, the
//! word before its list slot, the presence word and whatever the list body writes.
inline std::vector<irr::u8> clickPayload(irr::u32 present, const RecordBody& list)
{
	return bytesOf(
	    [&](CDravelSerializer& w)
	    {
		    w.writeBool(false);
		    w.writeBool(true);
		    w.writeUInt(0);
		    w.writeUInt(present);
		    if (list)
			    list(w);
	    });
}

//! A 2 × 2 PNG image.
inline std::vector<irr::u8> pngBytes(irr::IrrlichtDevice* device)
{
	irr::video::IVideoDriver* driver = device->getVideoDriver();
	irr::video::IImage* image =
	    driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(2, 2));
	image->fill(irr::video::SColor(255, 200, 100, 50));
	std::vector<irr::u8> buffer(4096);
	irr::io::IWriteFile* out = device->getFileSystem()->createMemoryWriteFile(
	    buffer.data(), (irr::s32)buffer.size(), "image.png", false);
	EXPECT_TRUE(driver->writeImageToFile(image, out));
	buffer.resize((size_t)out->getPos());
	out->drop();
	image->drop();
	return buffer;
}

//! A skinned mesh in the archive's layout: one buffer with one vertex, a hip joint with a
//! knee joint below it that has one position key, and the named range "Walk".
inline std::vector<irr::u8> skinnedMeshBytes(irr::IrrlichtDevice* device)
{
	irr::scene::ISkinnedMesh* mesh = device->getSceneManager()->createSkinnedMesh();
	irr::scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	buffer->Vertices_Standard.push_back(irr::video::S3DVertex());
	buffer->Indices.push_back(0);
	irr::scene::ISkinnedMesh::SJoint* hip = mesh->addJoint(0);
	hip->Name = "Hip";
	irr::scene::ISkinnedMesh::SJoint* knee = mesh->addJoint(hip);
	knee->Name = "Knee";
	irr::scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(knee);
	key->frame = 10.f;
	key->position = irr::core::vector3df(0, 1, 0);
	mesh->finalize();
	irr::scene::CSkinnedMeshRanges::getForMesh(mesh)->addRange("Walk", 0.f, 10.f);

	CDravelSerializer w;
	w.writeSkinnedMesh(mesh);
	mesh->drop();
	irr::scene::CSkinnedMeshRanges::releaseUnused();
	return w.getBytes();
}
