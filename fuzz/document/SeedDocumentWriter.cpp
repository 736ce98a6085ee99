// Writes a seed corpus for the document fuzz target: small but complete documents that
// reach every reader at least once (settings, script, scenes with one node of every class
// that exists, embedded textures, sounds and skinned meshes), and one document per
// behaviour type id with records of that id: well-formed ones and ones holding values
// that must stay harmless (non-finite and huge speeds, radii, durations and gravity,
// paths of no length or one point, names of missing nodes, behaviours on the wrong kind
// of node). Ids whose class does not exist yet get payloads of the shape their records
// have, so the fuzzer already knows them when the class arrives. Hotspot, 3D sound and
// panorama records are written from raw payloads (missing images and files, sizes and
// distances of zero and below, sub-records in odd orders, truncated records), and a scene
// of many game characters shoots at itself.
//
// Usage: seed_document <output folder>
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionIf.h"
#include "behaviours/CDravelAnimatorOnClick.h"
#include "behaviours/CDravelBehaviourFactory.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "document/CDravelPanoramaScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelNodeFactory.h"
#include "nodes/CDravelPathSceneNode.h"

#include <irrlicht.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace
{
const u32 AllNodeCodes[] = {
    DravelNodeType::Mesh,
    DravelNodeType::SkyBox,
    DravelNodeType::AnimatedMesh,
    DravelNodeType::Camera,
    DravelNodeType::Light,
    DravelNodeType::Billboard,
    DravelNodeType::DummyTransformation,
    DravelNodeType::Path,
    DravelNodeType::Overlay2D,
    DravelNodeType::Sound3D,
    DravelNodeType::Hotspot,
};

//! A small picture in the format the engine's writer picks by the name's extension.
std::vector<u8> imageBytes(IrrlichtDevice* device, const char* name)
{
	video::IVideoDriver* driver = device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	image->fill(video::SColor(255, 200, 100, 50));
	std::vector<u8> buffer(4096);
	io::IWriteFile* out =
	    device->getFileSystem()->createMemoryWriteFile(buffer.data(), (s32)buffer.size(), name);
	const bool written = driver->writeImageToFile(image, out);
	buffer.resize(written ? (size_t)out->getPos() : 0);
	out->drop();
	image->drop();
	return buffer;
}

std::vector<u8> waveBytes()
{
	const u8 header[] = {
	    'R', 'I', 'F', 'F', 44, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
	    ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x22, 0x56, 0,   0,   0x44, 0xAC,
	    0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  8,    0,   0,   0,
	};
	std::vector<u8> bytes(header, header + sizeof(header));
	bytes.resize(bytes.size() + 8, 0);
	return bytes;
}

std::vector<u8> skinnedMeshBytes(scene::ISceneManager* smgr)
{
	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	const video::SColor white(0xFFFFFFFF);
	buffer->Vertices_Standard.push_back(video::S3DVertex(0, 0, 0, 0, 1, 0, white, 0, 0));
	buffer->Vertices_Standard.push_back(video::S3DVertex(1, 0, 0, 0, 1, 0, white, 1, 0));
	buffer->Vertices_Standard.push_back(video::S3DVertex(0, 1, 0, 0, 1, 0, white, 0, 1));
	for (u16 i = 0; i < 3; ++i)
		buffer->Indices.push_back(i);
	scene::ISkinnedMesh::SJoint* root = mesh->addJoint();
	root->Name = "root";
	scene::ISkinnedMesh::SJoint* child = mesh->addJoint(root);
	child->Name = "child";
	mesh->addPositionKey(child)->frame = 0.f;
	scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(child);
	key->frame = 10.f;
	key->position = core::vector3df(0.f, 1.f, 0.f);
	scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(child);
	weight->buffer_id = 0;
	weight->vertex_id = 1;
	weight->strength = 1.f;
	mesh->finalize();

	CDravelSerializer writer;
	writer.writeSkinnedMesh(mesh);
	mesh->drop();
	return writer.getBytes();
}

//! One node of every class that exists, each below the previous one.
void addEveryNode(IrrlichtDevice* device, scene::ISceneManager* smgr)
{
	u8 none = 0;
	io::IReadFile* empty = device->getFileSystem()->createMemoryReadFile(&none, 0, "seed", false);
	CDravelDeserializer* context = new CDravelDeserializer(empty, device, 0);
	empty->drop();

	scene::ISceneNode* parent = smgr->getRootSceneNode();
	s32 id = 1;
	for (u32 code : AllNodeCodes)
	{
		if (!CDravelNodeFactory::canCreate(code))
			continue;
		scene::ISceneNode* node = CDravelNodeFactory().createDravelNode(
		    code, context, parent, smgr, id++, core::vector3df(1.f, 2.f, 3.f));
		if (!node)
			continue;
		node->setName(DravelNodeType::toName(code).text);
		parent = node;
		node->drop();
	}
	context->drop();
}

bool save(const std::string& path, const std::vector<u8>& bytes)
{
	FILE* out = fopen(path.c_str(), "wb");
	if (!out)
		return false;
	const bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
	return fclose(out) == 0 && ok;
}

std::vector<u8> fullDocument(IrrlichtDevice* device)
{
	CDravelDocument* document = new CDravelDocument(device, 0);
	SDocumentSettings settings;
	settings.Caption = "Seed";
	settings.Ints22[4] = 1;
	settings.TextureName22 = "#seed.png";
	settings.Text35 = "text";
	document->setSettings(settings);
	document->setScriptText("local a = 1;");

	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager();
	CDravel3DScene* world = new CDravel3DScene(smgr);
	world->setName("world");
	addEveryNode(device, smgr);
	document->addScene(world);
	world->drop();
	smgr->drop();

	smgr = device->getSceneManager()->createNewSceneManager();
	CDravelPanoramaScene* panorama = new CDravelPanoramaScene(smgr);
	panorama->setName("panorama");
	document->addScene(panorama);
	panorama->drop();
	smgr->drop();
	document->setStartSceneIndex(1);

	const std::vector<u8> wave = waveBytes();
	const std::vector<u8> mesh = skinnedMeshBytes(device->getSceneManager());
	// One image of every format the engine writes, so the fuzzer starts inside each header check.
	for (const char* name :
	     {"#seed.png", "#seed.jpg", "#seed.bmp", "#seed.tga", "#seed.pcx", "#seed.ppm"})
	{
		const std::vector<u8> image = imageBytes(device, name);
		document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, name, image.data(),
		                          (u32)image.size());
	}
	document->addEmbeddedFile(CDravelDocument::EEK_SOUND, "#seed.wav", wave.data(),
	                          (u32)wave.size());
	document->addEmbeddedFile(CDravelDocument::EEK_SKINNED_MESH, "#seed.mesh", mesh.data(),
	                          (u32)mesh.size());

	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	return writer.getBytes();
}

//! Nothing but an archive of small images, so mutations stay on the image headers.
std::vector<u8> imagesDocument(IrrlichtDevice* device)
{
	CDravelSerializer writer;
	writer.writeHeader();
	writer.beginRecord(1);
	writer.endRecord();
	writer.beginRecord(12);
	for (const char* name : {"a.png", "a.jpg", "a.bmp", "a.tga", "a.pcx", "a.ppm"})
	{
		const std::vector<u8> image = imageBytes(device, name);
		CDravelDocument::writeEmbeddedFileEntry(&writer, CDravelDocument::EEK_TEXTURE, name,
		                                        image.data(), (u32)image.size());
	}
	writer.endRecord();
	return writer.getBytes();
}

std::vector<u8> minimalDocument()
{
	CDravelSerializer writer;
	writer.writeHeader("drvL", "0219");
	writer.beginRecord(1);
	writer.beginRecord(2);
	writer.writeInt(0);
	writer.endRecord();
	writer.beginRecord(1004);
	writer.writeInt(0);
	writer.endRecord();
	writer.endRecord();
	writer.writeRecord(23, "\0\0\0\0", 4);
	return writer.getBytes();
}

// --- behaviour records ----------------------------------------------------------------------

const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
const f32 Inf = std::numeric_limits<f32>::infinity();
//! Close to the largest float: sums, squares and products with it overflow.
const f32 Huge = 3.0e38f;

typedef std::function<void(CDravelSerializer*)> PayloadWriter;

//! Writes a given payload under any behaviour type id; the seeds never animate it.
class CSeedBehaviour : public scene::ISceneNodeAnimator, public IDravelSerializationSupport
{
public:
	CSeedBehaviour(s32 typeId, PayloadWriter write) : TypeId(typeId), Write(std::move(write)) {}
	void animateNode(scene::ISceneNode*, u32) override {}
	scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
	{
		return new CSeedBehaviour(TypeId, Write);
	}
	scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
	{
		return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
	}
	void writePayload(CDravelSerializer* writer) override { Write(writer); }
	void readPayload(CDravelDeserializer*) override {}

private:
	s32 TypeId;
	PayloadWriter Write;
};

void writeVector(CDravelSerializer* w, f32 x, f32 y, f32 z)
{
	w->writeVector3(core::vector3df(x, y, z));
}

//! An action list: a visibility toggle of the current node, an action of a type that does
//! not exist, and a shoot action from node 2 that also names a missing bullet node.
void writeActionList(CDravelSerializer* w)
{
	w->beginRecord(DravelFormat::EDRT_ACTION_LIST);
	w->beginRecord(DravelFormat::EDRT_ACTION);
	w->writeUInt(0);
	w->writeUInt(2);
	w->writeInt(-1);
	w->writeBool(true);
	w->writeUInt(0);
	w->endRecord();
	w->beginRecord(DravelFormat::EDRT_ACTION);
	w->writeUInt(999);
	w->writeUInt(0xDEADBEEF);
	w->endRecord();
	w->beginRecord(DravelFormat::EDRT_ACTION);
	w->writeUInt(13);
	w->writeUInt(1);
	w->writeUInt(25);
	w->writeFloat(NaN);
	w->writeInt(424242);
	w->writeFloat(Huge);
	w->writeUInt(1);
	w->writeInt(2);
	w->writeBool(true);
	writeVector(w, Inf, 0.f, 0.f);
	w->endRecord();
	w->endRecord();
}

//! What follows a presence flag: nothing, a list, or nothing although the flag says a
//! list follows.
enum EListSlot
{
	ELS_NONE,
	ELS_LIST,
	ELS_MISSING
};

void writePresence(CDravelSerializer* w, EListSlot slot)
{
	w->writeUInt(slot == ELS_NONE ? 0 : 1);
	if (slot == ELS_LIST)
		writeActionList(w);
}

void writeActionSlot(CDravelSerializer* w, EListSlot slot)
{
	w->writeUInt(0);
	writePresence(w, slot);
}

struct SRotation
{
	f32 X, Y, Z;
};

std::vector<PayloadWriter> rotationPayloads()
{
	std::vector<PayloadWriter> payloads;
	for (SRotation speed : {SRotation{0.3f, 0.f, 0.f}, SRotation{NaN, 0.f, 0.f},
	                        SRotation{Inf, -Inf, 0.f}, SRotation{Huge, Huge, -Huge}})
		payloads.push_back([=](CDravelSerializer* w)
		                   { writeVector(w, speed.X, speed.Y, speed.Z); });
	return payloads;
}

struct SFlyStraight
{
	core::vector3df Start, End;
	u32 TimeForWay;
	bool Loop;
};

std::vector<PayloadWriter> flyStraightPayloads()
{
	const core::vector3df origin(0.f, 0.f, 0.f);
	const SFlyStraight ways[] = {
	    {origin, {100.f, 0.f, 0.f}, 2000, true},
	    {origin, {100.f, 0.f, 0.f}, 0, true},
	    {origin, {100.f, 0.f, 0.f}, 0, false},
	    {origin, {NaN, 0.f, 0.f}, 1000, false},
	    {{-Huge, 0.f, 0.f}, {Huge, 0.f, 0.f}, 1, true},
	    {{Inf, Inf, Inf}, origin, 500, true},
	    {{1.f, 2.f, 3.f}, {1.f, 2.f, 3.f}, 0xFFFFFFFFu, false},
	};
	std::vector<PayloadWriter> payloads;
	for (const SFlyStraight& way : ways)
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeVector3(way.Start);
			    w->writeVector3(way.End);
			    w->writeUInt(way.TimeForWay);
			    w->writeBool(way.Loop);
		    });
	}
	return payloads;
}

struct SFlyCircle
{
	core::vector3df Center, Direction;
	f32 Radius, Speed;
};

std::vector<PayloadWriter> flyCirclePayloads()
{
	const core::vector3df origin(0.f, 0.f, 0.f);
	const core::vector3df up(0.f, 1.f, 0.f);
	const SFlyCircle circles[] = {
	    {origin, up, 10.f, 0.001f},
	    {origin, origin, 10.f, 0.001f},
	    {origin, {NaN, 1.f, 0.f}, 10.f, 0.001f},
	    {origin, up, Inf, 0.001f},
	    {origin, up, 10.f, NaN},
	    {origin, up, Huge, Huge},
	    {{Huge, Huge, Huge}, up, -5.f, -Inf},
	};
	std::vector<PayloadWriter> payloads;
	for (const SFlyCircle& circle : circles)
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeVector3(circle.Center);
			    w->writeVector3(circle.Direction);
			    w->writeFloat(circle.Radius);
			    w->writeFloat(circle.Speed);
		    });
	}
	return payloads;
}

struct SCollision
{
	core::vector3df Radius, Gravity, Translation;
	f32 Sliding;
};

std::vector<PayloadWriter> collisionPayloads()
{
	const core::vector3df radius(6.f, 12.f, 6.f);
	const core::vector3df gravity(0.f, -1.f, 0.f);
	const core::vector3df lift(0.f, 3.f, 0.f);
	const SCollision responses[] = {
	    {radius, gravity, lift, 0.0005f},           {{0.f, 0.f, 0.f}, gravity, lift, 0.0005f},
	    {{NaN, 12.f, 6.f}, gravity, lift, 0.0005f}, {{-6.f, -12.f, -6.f}, gravity, lift, 0.0005f},
	    {radius, {0.f, -Huge, 0.f}, lift, 0.0005f}, {radius, {Inf, -Inf, NaN}, lift, 0.0005f},
	    {radius, gravity, {NaN, Huge, 0.f}, NaN},   {{Huge, Huge, Huge}, gravity, lift, Huge},
	};
	std::vector<PayloadWriter> payloads;
	for (const SCollision& response : responses)
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeVector3(response.Radius);
			    w->writeVector3(response.Gravity);
			    w->writeVector3(response.Translation);
			    writeVector(w, 0.f, 0.f, 0.f);
			    w->writeFloat(response.Sliding);
		    });
	}
	return payloads;
}

std::vector<PayloadWriter> firstPersonPayloads()
{
	// Maximum vertical angle, move, rotate and jump speed; no vertical movement; the
	// look-only-when-mouse-down flag word.
	struct SFirstPerson
	{
		f32 Angle, Move, Rotate, Jump;
		bool NoVertical;
		u32 Flags;
	};
	const SFirstPerson cameras[] = {
	    {88.f, 0.1f, 100.f, 3.f, false, 0},        {NaN, NaN, NaN, NaN, true, 1},
	    {Inf, -Inf, Inf, Inf, false, 0xFFFFFFFFu}, {Huge, Huge, Huge, Huge, true, 2},
	    {-90.f, -1.f, -100.f, -3.f, false, 0},
	};
	std::vector<PayloadWriter> payloads;
	for (const SFirstPerson& camera : cameras)
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeFloat(camera.Angle);
			    w->writeFloat(camera.Move);
			    w->writeFloat(camera.Rotate);
			    w->writeFloat(camera.Jump);
			    w->writeBool(camera.NoVertical);
			    w->writeUInt(camera.Flags);
		    });
	}
	return payloads;
}

std::vector<PayloadWriter> modelViewerPayloads()
{
	std::vector<PayloadWriter> payloads;
	for (const std::pair<f32, f32>& setting :
	     {std::make_pair(100.f, 100.f), std::make_pair(0.f, 0.f), std::make_pair(NaN, NaN),
	      std::make_pair(-Inf, Inf), std::make_pair(Huge, -Huge)})
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeFloat(setting.first);
			    w->writeFloat(setting.second);
			    w->writeBool(false);
			    w->writeUInt(1);
		    });
	}
	return payloads;
}

struct SFollowPath
{
	u32 TimeNeeded;
	const char* Path;
	core::vector3df Rotation;
	u8 WhenEndReached;
	const char* Camera;
};

std::vector<PayloadWriter> followPathPayloads()
{
	const core::vector3df none(0.f, 0.f, 0.f);
	const SFollowPath follows[] = {
	    {5000, "path", none, 0, ""},
	    {5000, "onepoint", none, 1, ""},
	    {5000, "empty", none, 0, ""},
	    {5000, "zerolength", none, 2, ""},
	    {5000, "wild", none, 0, ""},
	    {5000, "nowhere", none, 0, "nowhere"},
	    {5000, "", none, 0, ""},
	    {5000, "host", none, 0, "camera"},
	    {0, "path", none, 0, ""},
	    {0xFFFFFFFFu, "path", none, 1, ""},
	    {1000, "path", {NaN, Inf, Huge}, 255, "host"},
	};
	std::vector<PayloadWriter> payloads;
	for (const SFollowPath& follow : follows)
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeUInt(follow.TimeNeeded);
			    w->writeBool(true);
			    w->writeString(follow.Path);
			    w->writeBool(false);
			    w->writeVector3(follow.Rotation);
			    w->writeByte(follow.WhenEndReached);
			    w->writeString(follow.Camera);
			    w->writeUInt(0);
		    });
	}
	return payloads;
}

std::vector<PayloadWriter> onClickPayloads()
{
	std::vector<PayloadWriter> payloads;
	for (EListSlot slot : {ELS_NONE, ELS_LIST, ELS_MISSING})
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeBool(slot == ELS_LIST);
			    w->writeBool(slot != ELS_LIST);
			    writeActionSlot(w, slot);
		    });
	}
	return payloads;
}

std::vector<PayloadWriter> onCollidePayloads()
{
	// Triggered when, near to what, distance, target node id.
	struct SOnCollide
	{
		u32 When, Near;
		f32 Distance;
		s32 Target;
		EListSlot Slot;
	};
	const SOnCollide collides[] = {
	    {0, 0, 10.f, -1, ELS_LIST},  {1, 1, 10.f, 7, ELS_LIST}, {1, 1, NaN, 7, ELS_NONE},
	    {7, 9, -Inf, 999, ELS_NONE}, {0, 1, Huge, 1, ELS_LIST}, {0, 1, 10.f, 1, ELS_MISSING},
	};
	std::vector<PayloadWriter> payloads;
	for (const SOnCollide& collide : collides)
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeUInt(collide.When);
			    w->writeUInt(collide.Near);
			    w->writeFloat(collide.Distance);
			    w->writeInt(collide.Target);
			    writeActionSlot(w, collide.Slot);
		    });
	}
	return payloads;
}

std::vector<PayloadWriter> animateTexturesPayloads()
{
	// Change mode, time per frame, material index, loop, texture count and the names
	// written (a count beyond them claims more than the record holds).
	struct SAnimateTextures
	{
		u32 Mode;
		s32 TimePerFrame, Material;
		bool Loop;
		u32 Count;
		std::vector<const char*> Names;
	};
	const SAnimateTextures animations[] = {
	    {0, 100, 0, true, 2, {"#seed.png", ""}},
	    {0, 0, 0, true, 1, {"#seed.png"}},
	    {1, -5, -1, false, 0, {}},
	    {1, 100, 1000000, true, 0xFFFFFFFFu, {"#seed.png"}},
	    {0xFFFFFFFFu, 0x7FFFFFFF, 0x7FFFFFFF, false, 3, {"#missing.png", "#seed.png", "#seed.png"}},
	};
	std::vector<PayloadWriter> payloads;
	for (const SAnimateTextures& animation : animations)
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeUInt(animation.Mode);
			    w->writeInt(animation.TimePerFrame);
			    w->writeInt(animation.Material);
			    w->writeBool(animation.Loop);
			    w->writeUInt(animation.Count);
			    for (const char* name : animation.Names)
				    w->writeString(name);
		    });
	}
	return payloads;
}

std::vector<PayloadWriter> onMouseMovePayloads()
{
	std::vector<PayloadWriter> payloads;
	for (const std::pair<EListSlot, EListSlot>& lists :
	     {std::make_pair(ELS_NONE, ELS_NONE), std::make_pair(ELS_LIST, ELS_LIST),
	      std::make_pair(ELS_NONE, ELS_LIST), std::make_pair(ELS_LIST, ELS_MISSING)})
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeBool(true);
			    w->writeBool(lists.first == ELS_LIST);
			    w->writeUInt(0);
			    writePresence(w, lists.first);
			    writePresence(w, lists.second);
		    });
	}
	return payloads;
}

std::vector<PayloadWriter> timerPayloads()
{
	std::vector<PayloadWriter> payloads;
	for (s32 interval : {5000, 0, -1, 1, 0x7FFFFFFF, (s32)0x80000000})
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeInt(interval);
			    writeActionSlot(w, interval == -1 ? ELS_MISSING : ELS_LIST);
		    });
	}
	return payloads;
}

std::vector<PayloadWriter> onKeyPressPayloads()
{
	// Key event, key code, only if the camera is active.
	struct SOnKeyPress
	{
		u32 Event, Key;
		bool OnlyIfCameraActive;
		EListSlot Slot;
	};
	const SOnKeyPress keys[] = {
	    {0, 65, true, ELS_LIST},
	    {1, 1, false, ELS_LIST},
	    {0, 2, false, ELS_NONE},
	    {7, 0, true, ELS_NONE},
	    {1, 0xFFFFFFFFu, true, ELS_MISSING},
	};
	std::vector<PayloadWriter> payloads;
	for (const SOnKeyPress& key : keys)
	{
		payloads.push_back(
		    [=](CDravelSerializer* w)
		    {
			    w->writeUInt(key.Event);
			    w->writeUInt(key.Key);
			    w->writeBool(key.OnlyIfCameraActive);
			    writeActionSlot(w, key.Slot);
		    });
	}
	return payloads;
}

//! What a game character's list slot holds.
enum EGameList
{
	EGL_NONE,
	//! The seeds' list of a visibility toggle, an unknown action and a shoot action.
	EGL_MIXED,
	//! The presence flag without a list after it.
	EGL_MISSING,
	//! Hides the node the list runs for.
	EGL_HIDE_SELF,
	//! A script that removes the node named "host" (the node carrying the character).
	EGL_REMOVE_SELF,
	//! Shoots a clone of a node the document does not have, with no shoot-from node.
	EGL_SHOOT_MISSING_BULLET,
	//! Shoots a clone of the node itself (id 1) from itself, at the camera target.
	EGL_SHOOT_SELF_AS_BULLET,
	//! An empty list.
	EGL_EMPTY
};

void writeHideSelf(CDravelSerializer* w)
{
	w->beginRecord(DravelFormat::EDRT_ACTION);
	w->writeUInt(0);
	w->writeUInt(0);
	w->writeInt(-1);
	w->writeBool(true);
	w->writeUInt(0);
	w->endRecord();
}

void writeScriptAction(CDravelSerializer* w, const char* script)
{
	w->beginRecord(DravelFormat::EDRT_ACTION);
	w->writeUInt(7);
	w->writeUInt(0);
	w->writeString(script);
	w->endRecord();
}

//! A shoot action: bullet mode, bullet node id, and when shootFrom is not -1 the
//! shoot-from node aiming at the camera target.
void writeShoot(CDravelSerializer* w, u32 bullet, s32 bulletNode, s32 shootFrom)
{
	w->beginRecord(DravelFormat::EDRT_ACTION);
	w->writeUInt(13);
	w->writeUInt(bullet);
	w->writeInt(10);
	w->writeFloat(0.1f);
	w->writeInt(bulletNode);
	w->writeFloat(1000.f);
	w->writeUInt(shootFrom != -1 ? 1 : 0);
	if (shootFrom != -1)
	{
		w->writeInt(shootFrom);
		w->writeBool(true);
		writeVector(w, 0.f, 0.f, 0.f);
	}
	w->endRecord();
}

void writeGameList(CDravelSerializer* w, EGameList list)
{
	w->writeUInt(list == EGL_NONE ? 0 : 1);
	if (list == EGL_NONE || list == EGL_MISSING)
		return;
	if (list == EGL_MIXED)
	{
		writeActionList(w);
		return;
	}
	w->beginRecord(DravelFormat::EDRT_ACTION_LIST);
	if (list == EGL_HIDE_SELF)
		writeHideSelf(w);
	else if (list == EGL_REMOVE_SELF)
		writeScriptAction(w, "tnvRemoveSceneNode(tnvGetSceneNodeFromName(\"host\"));");
	else if (list == EGL_SHOOT_MISSING_BULLET)
		writeShoot(w, 1, 424242, -1);
	else if (list == EGL_SHOOT_SELF_AS_BULLET)
		writeShoot(w, 1, 1, 1);
	w->endRecord();
}

//! The settings of one game character record.
struct SGameCharacter
{
	u32 Mode;
	f32 Speed, Activation;
	s32 Health;
	std::string Tags, AttackTags;
	f32 Patrol;
	u32 Turn;
	//! Attack, activate, hit and die lists.
	EGameList Lists[4];
};

void writeGameCharacter(CDravelSerializer* w, const SGameCharacter& character)
{
	w->writeUInt(character.Mode);
	w->writeFloat(character.Speed);
	w->writeFloat(character.Activation);
	w->writeBool(true);
	w->writeInt(character.Health);
	w->writeString(character.Tags.c_str());
	w->writeString(character.AttackTags.c_str());
	w->writeFloat(character.Patrol);
	w->writeUInt(character.Turn);
	writeVector(w, 0.f, 90.f, 0.f);
	for (const char* animation : {"Stand", "Walk", "Die", "nowhere"})
		w->writeString(animation);
	w->writeUInt(0);
	for (EGameList list : character.Lists)
		writeGameList(w, list);
}

std::vector<PayloadWriter> gameCharacterPayloads()
{
	const std::string hugeTags(20000, 'x');
	const SGameCharacter characters[] = {
	    {0,
	     0.05f,
	     200.f,
	     100,
	     "enemy,guard",
	     "player",
	     100.f,
	     500,
	     {EGL_MIXED, EGL_MIXED, EGL_MIXED, EGL_MIXED}},
	    {1, NaN, NaN, 0, "enemy,guard", "", NaN, 0, {EGL_NONE, EGL_NONE, EGL_NONE, EGL_NONE}},
	    {2,
	     Inf,
	     -Inf,
	     -1,
	     "enemy,guard",
	     "player",
	     Huge,
	     0xFFFFFFFFu,
	     {EGL_MIXED, EGL_MIXED, EGL_MIXED, EGL_MIXED}},
	    {0xFFFFFFFFu,
	     -Huge,
	     0.f,
	     1,
	     "enemy,guard",
	     "player",
	     -1.f,
	     1,
	     {EGL_MISSING, EGL_NONE, EGL_NONE, EGL_NONE}},
	    // No speed, radius or health, and below zero.
	    {2,
	     0.f,
	     0.f,
	     0,
	     "a",
	     "a",
	     0.f,
	     500,
	     {EGL_SHOOT_MISSING_BULLET, EGL_HIDE_SELF, EGL_REMOVE_SELF, EGL_REMOVE_SELF}},
	    {2,
	     -50.f,
	     -200.f,
	     (s32)0x80000000,
	     "a",
	     "a",
	     -150.f,
	     500,
	     {EGL_SHOOT_SELF_AS_BULLET, EGL_EMPTY, EGL_HIDE_SELF, EGL_HIDE_SELF}},
	    // Tags empty, and huge ones that match each other.
	    {1,
	     50.f,
	     200.f,
	     100,
	     "",
	     "",
	     150.f,
	     500,
	     {EGL_SHOOT_MISSING_BULLET, EGL_NONE, EGL_NONE, EGL_NONE}},
	    {2,
	     50.f,
	     Huge,
	     0x7FFFFFFF,
	     hugeTags,
	     hugeTags,
	     150.f,
	     500,
	     {EGL_SHOOT_SELF_AS_BULLET, EGL_REMOVE_SELF, EGL_HIDE_SELF, EGL_REMOVE_SELF}},
	    // The last list flag is set and the record ends.
	    {2, 50.f, 200.f, 100, "a", "a", 150.f, 500, {EGL_EMPTY, EGL_EMPTY, EGL_EMPTY, EGL_MISSING}},
	};
	std::vector<PayloadWriter> payloads;
	for (const SGameCharacter& character : characters)
		payloads.push_back([=](CDravelSerializer* w) { writeGameCharacter(w, character); });
	return payloads;
}

//! The payload variants of every behaviour type id, from the first to the last.
std::vector<std::pair<s32, std::vector<PayloadWriter>>> behaviourPayloads()
{
	return {
	    {100, rotationPayloads()},    {101, flyStraightPayloads()},
	    {102, flyCirclePayloads()},   {103, collisionPayloads()},
	    {104, firstPersonPayloads()}, {105, modelViewerPayloads()},
	    {106, followPathPayloads()},  {107, onClickPayloads()},
	    {108, onCollidePayloads()},   {109, animateTexturesPayloads()},
	    {110, onMouseMovePayloads()}, {111, timerPayloads()},
	    {112, onKeyPressPayloads()},  {113, gameCharacterPayloads()},
	};
}

//! The nodes behaviours are attached to or name.
struct SBehaviourHosts
{
	scene::ISceneNode* Host;
	scene::ISceneNode* Camera;
	scene::ISceneNode* Light;
};

scene::ISceneNode* addNode(CDravelDeserializer* context, scene::ISceneManager* smgr, u32 code,
                           s32 id, const char* name, const core::vector3df& position)
{
	scene::ISceneNode* node = CDravelNodeFactory().createDravelNode(
	    code, context, smgr->getRootSceneNode(), smgr, id, position);
	if (!node)
		return 0;
	node->setName(name);
	node->drop();
	return node;
}

void addPath(CDravelDeserializer* context, scene::ISceneManager* smgr, s32 id, const char* name,
             const std::vector<core::vector3df>& points, f32 tightness)
{
	CDravelPathSceneNode* path = dynamic_cast<CDravelPathSceneNode*>(
	    addNode(context, smgr, DravelNodeType::Path, id, name, core::vector3df(0.f, 0.f, 0.f)));
	if (!path)
		return;
	core::array<core::vector3df> list;
	for (const core::vector3df& point : points)
		list.push_back(point);
	path->setPoints(list);
	path->setTightness(tightness);
}

//! A mesh node "host" (id 1), a camera (2), a light (3), a dummy "target" (7) for the
//! proximity behaviour, and the paths the path following names: a proper one, one of one
//! point, an empty one, one of no length, and one of broken points.
SBehaviourHosts addBehaviourHosts(IrrlichtDevice* device, scene::ISceneManager* smgr)
{
	u8 none = 0;
	io::IReadFile* empty = device->getFileSystem()->createMemoryReadFile(&none, 0, "seed", false);
	CDravelDeserializer* context = new CDravelDeserializer(empty, device, 0);
	empty->drop();

	SBehaviourHosts hosts;
	hosts.Host = addNode(context, smgr, DravelNodeType::Mesh, 1, "host", {0.f, 0.f, 0.f});
	hosts.Camera = addNode(context, smgr, DravelNodeType::Camera, 2, "camera", {0.f, 10.f, -50.f});
	hosts.Light = addNode(context, smgr, DravelNodeType::Light, 3, "light", {0.f, 50.f, 0.f});
	addNode(context, smgr, DravelNodeType::DummyTransformation, 7, "target", {5.f, 0.f, 0.f});
	const core::vector3df point(1.f, 1.f, 1.f);
	addPath(context, smgr, 10, "path", {{0.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {10.f, 0.f, 10.f}},
	        0.5f);
	addPath(context, smgr, 11, "onepoint", {point}, 0.5f);
	addPath(context, smgr, 12, "empty", {}, 0.5f);
	addPath(context, smgr, 13, "zerolength", {point, point}, 0.5f);
	addPath(context, smgr, 14, "wild", {{NaN, 0.f, 0.f}, {Huge, -Huge, Huge}, {Inf, 0.f, 0.f}},
	        NaN);
	context->drop();
	return hosts;
}

void attach(scene::ISceneNode* node, scene::ISceneNodeAnimator* behaviour)
{
	if (node && behaviour)
		node->addAnimator(behaviour);
	if (behaviour)
		behaviour->drop();
}

//! One scene whose nodes carry every payload variant of one behaviour type id, the first
//! variant again on a node of the wrong kind, and, for ids with a class, a behaviour with
//! the class's defaults written by the class itself.
std::vector<u8> behaviourDocument(IrrlichtDevice* device, s32 typeId,
                                  const std::vector<PayloadWriter>& payloads)
{
	CDravelDocument* document = new CDravelDocument(device, 0);
	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager();
	CDravel3DScene* scene = new CDravel3DScene(smgr);
	scene->setName("behaviours");
	const SBehaviourHosts hosts = addBehaviourHosts(device, smgr);

	const bool forCameras = typeId == 104 || typeId == 105;
	scene::ISceneNode* host = forCameras ? hosts.Camera : hosts.Host;
	for (const PayloadWriter& payload : payloads)
		attach(host, new CSeedBehaviour(typeId, payload));
	attach(forCameras ? hosts.Host : hosts.Light, new CSeedBehaviour(typeId, payloads.front()));

	CDravelBehaviourFactory* factory = new CDravelBehaviourFactory();
	IDravelSerializationSupport* payload = 0;
	attach(host, factory->createBehaviour(typeId, smgr, 0, 0, payload));
	factory->drop();

	document->addScene(scene);
	scene->drop();
	smgr->drop();
	document->setStartSceneIndex(0);
	if (typeId == 109)
	{
		const std::vector<u8> image = imageBytes(device, "#seed.png");
		document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, "#seed.png", image.data(),
		                          (u32)image.size());
	}

	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	return writer.getBytes();
}

//! A list holding one action of every type with its defaults, written by the classes.
ITNActionHandler* createListOfEveryAction()
{
	CTNActionHandler* list = new CTNActionHandler();
	for (u32 type = 0; type <= 18; ++type)
	{
		ITNAction* action = list->createAction(type);
		list->addAction(action);
		if (action)
			action->drop();
	}
	return list;
}

//! A conditional whose nested list holds a conditional, levels deep.
ITNAction* createNestedConditional(CTNActionHandler* factory, u32 levels)
{
	ITNAction* outer = factory->createAction(17);
	CTNActionIf* current = dynamic_cast<CTNActionIf*>(outer);
	for (u32 level = 1; current && level < levels; ++level)
	{
		CTNActionHandler* list = new CTNActionHandler();
		ITNAction* inner = factory->createAction(17);
		list->addAction(inner);
		current->setActionList(list);
		list->drop();
		current = dynamic_cast<CTNActionIf*>(inner);
		inner->drop();
	}
	return outer;
}

//! A block clicked for a list of every action and a deeply nested conditional, and
//! overlays whose texts and font descriptions are hostile.
std::vector<u8> actionsDocument(IrrlichtDevice* device)
{
	CDravelDocument* document = new CDravelDocument(device, 0);
	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager();
	CDravel3DScene* scene = new CDravel3DScene(smgr);
	scene->setName("actions");

	scene::ISceneNode* block = smgr->addCubeSceneNode(10.f, 0, 7);
	CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(smgr);
	ITNActionHandler* every = createListOfEveryAction();
	CTNActionHandler factory;
	ITNAction* nested = createNestedConditional(&factory, 300);
	every->addAction(nested);
	nested->drop();
	click->setActionList(every);
	every->drop();
	attach(block, click);

	const char* texts[] = {"Clicks: $clicks$", "$", "$$", "$unclosed", "$missing$ and $", ""};
	const char* fonts[] = {"#fnt_0;Default;Arial;Normal;Normal;False", "#fnt_-12;x;;;;",
	                       "#fnt_10000;Default;Nowhere Sans;Bold;Italic;True", "garbage", ""};
	s32 id = 100;
	for (const char* text : texts)
	{
		for (const char* font : fonts)
		{
			CDravel2DOverlayNode* overlay =
			    new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, id++, 0, 0);
			overlay->setText(text);
			overlay->setFontDescription(font);
			overlay->drop();
		}
	}
	CDravel2DOverlayNode* longText =
	    new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, id++, 0, 0);
	longText->setText(std::string(20000, '$').c_str());
	longText->drop();

	document->addScene(scene);
	scene->drop();
	smgr->drop();
	document->setStartSceneIndex(0);
	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	return writer.getBytes();
}

// --- node records written from raw payloads -------------------------------------------------

//! Writes a given payload under any node type code; the seeds never draw it.
class CSeedNode : public scene::ISceneNode, public IDravelSerializationSupport
{
public:
	CSeedNode(scene::ISceneNode* parent, scene::ISceneManager* smgr, s32 id, u32 code,
	          PayloadWriter write)
	    : ISceneNode(parent, smgr, id), Code(code), Write(std::move(write))
	{
	}
	void render() override {}
	const core::aabbox3df& getBoundingBox() const override { return Box; }
	scene::ESCENE_NODE_TYPE getType() const override { return (scene::ESCENE_NODE_TYPE)Code; }
	void writePayload(CDravelSerializer* writer) override { Write(writer); }
	void readPayload(CDravelDeserializer*) override {}

private:
	u32 Code;
	PayloadWriter Write;
	core::aabbox3df Box;
};

//! Adds seed nodes of the code under the root, one per payload, with ids from firstId.
std::vector<scene::ISceneNode*> addSeedNodes(scene::ISceneManager* smgr, u32 code, s32 firstId,
                                             const std::vector<PayloadWriter>& payloads)
{
	std::vector<scene::ISceneNode*> nodes;
	s32 id = firstId;
	for (const PayloadWriter& payload : payloads)
	{
		CSeedNode* node = new CSeedNode(smgr->getRootSceneNode(), smgr, id++, code, payload);
		node->setName(DravelNodeType::toName(code).text);
		nodes.push_back(node);
		node->drop();
	}
	return nodes;
}

//! Writes one sub-record of a string each (or two for the website).
void writeClickRecord(CDravelSerializer* w, u16 tag)
{
	w->beginRecord(tag);
	w->writeString(tag == DravelFormat::EDRT_HOTSPOT_GO_TO_SCENE    ? "panorama"
	               : tag == DravelFormat::EDRT_HOTSPOT_OPEN_WEBSITE ? "https://example.org/"
	                                                                : "local a = 1;");
	if (tag == DravelFormat::EDRT_HOTSPOT_OPEN_WEBSITE)
		w->writeString("_blank");
	w->endRecord();
}

//! The settings of one hotspot record: size, image reference, a pair value, the click
//! records in stored order (0 for an unknown tag), and how the data record is damaged.
struct SHotspot
{
	s32 Width, Height;
	const char* Image;
	f32 PairX;
	std::vector<u16> Clicks;
	//! 0 whole, 1 without data record, 2 the data record cut inside the image reference,
	//! 3 a data record whose size reaches past the payload, 4 two data records.
	int Damage;
};

void writeHotspotData(CDravelSerializer* w, const SHotspot& spot)
{
	w->beginRecord(DravelFormat::EDRT_HOTSPOT_DATA);
	w->writeString("caption");
	w->writeString(spot.Image);
	w->writeVector2(core::vector2df(spot.PairX, 0.f));
	w->writeInt(-1);
	w->writeString("text");
	w->writeBool(true);
	for (u16 tag : spot.Clicks)
	{
		if (tag)
			writeClickRecord(w, tag);
		else
			w->writeRecord(77, "\1\2\3", 3);
	}
	w->endRecord();
}

void writeHotspotPayload(CDravelSerializer* w, const SHotspot& spot)
{
	w->writeBox(core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
	w->writeInt(spot.Width);
	w->writeInt(spot.Height);
	switch (spot.Damage)
	{
	case 0:
		writeHotspotData(w, spot);
		break;
	case 2:
		w->beginRecord(DravelFormat::EDRT_HOTSPOT_DATA);
		w->writeString("caption");
		w->writeUInt(64);
		w->writeBytes("#se", 3);
		w->endRecord();
		break;
	case 3:
		w->writeU16(DravelFormat::EDRT_HOTSPOT_DATA);
		w->writeUInt(0x7FFFFFF0u);
		w->writeString("caption");
		break;
	case 4:
		writeHotspotData(w, spot);
		writeHotspotData(w, spot);
		break;
	default:
		break;
	}
}

//! A panorama whose hotspots have missing and embedded images, sizes of zero and below
//! zero, click records in every order and outside their data record, and damaged data
//! records; each hotspot is clicked for the seeds' action list. A second panorama holds
//! stored values of every kind and a texture reference that does not resolve.
std::vector<u8> hotspotDocument(IrrlichtDevice* device)
{
	using namespace DravelFormat;
	const u16 go = EDRT_HOTSPOT_GO_TO_SCENE;
	const u16 web = EDRT_HOTSPOT_OPEN_WEBSITE;
	const u16 script = EDRT_HOTSPOT_EXECUTE_SCRIPT;
	const SHotspot spots[] = {
	    {32, 32, "#seed.png", 0.f, {script, go, web}, 0},
	    {32, 32, "#missing.png", 0.f, {web, go, script}, 0},
	    {32, 32, "", 0.f, {}, 0},
	    {0, 0, "#seed.png", 0.f, {go}, 0},
	    {-32, -1, "#seed.png", 0.f, {0, web, 0, web, go, go}, 0},
	    {0x7FFFFFFF, (s32)0x80000000, "#seed.png", NaN, {script}, 0},
	    {32, 32, "#seed.png", Huge, {}, 1},
	    {32, 32, "#seed.png", 0.f, {}, 2},
	    {32, 32, "#seed.png", 0.f, {}, 3},
	    {32, 32, "#seed.png", Inf, {go, script}, 4},
	};
	std::vector<PayloadWriter> payloads;
	for (const SHotspot& spot : spots)
		payloads.push_back([=](CDravelSerializer* w) { writeHotspotPayload(w, spot); });
	// Click records directly in the payload, after the data record, and an unknown record
	// in front of it.
	payloads.push_back(
	    [=](CDravelSerializer* w)
	    {
		    w->writeBox(core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
		    w->writeInt(32);
		    w->writeInt(32);
		    w->writeRecord(99, "\0", 1);
		    writeHotspotData(w, spots[2]);
		    writeClickRecord(w, go);
		    writeClickRecord(w, script);
	    });

	CDravelDocument* document = new CDravelDocument(device, 0);
	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager();
	CDravelPanoramaScene* panorama = new CDravelPanoramaScene(smgr);
	panorama->setName("panorama");
	panorama->createDefaultContent();
	for (scene::ISceneNode* spot : addSeedNodes(smgr, DravelNodeType::Hotspot, 10, payloads))
		attach(spot, new CSeedBehaviour(107,
		                                [](CDravelSerializer* w)
		                                {
			                                w->writeBool(true);
			                                w->writeBool(true);
			                                writeActionSlot(w, ELS_LIST);
		                                }));
	document->addScene(panorama);
	panorama->drop();
	smgr->drop();

	smgr = device->getSceneManager()->createNewSceneManager();
	CDravelPanoramaScene* odd = new CDravelPanoramaScene(smgr);
	odd->setName("odd");
	odd->R1 = -1;
	odd->R2 = 0x7FFFFFFF;
	odd->S1 = (s32)0x80000000;
	odd->S2 = 0;
	odd->S3 = false;
	video::IVideoDriver* driver = device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	video::ITexture* missing = driver->addTexture("#nowhere.png", image);
	image->drop();
	odd->setPanoramaTexture(missing);
	driver->removeTexture(missing);
	document->addScene(odd);
	odd->drop();
	smgr->drop();
	document->setStartSceneIndex(0);

	const std::vector<u8> picture = imageBytes(device, "#seed.png");
	document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, "#seed.png", picture.data(),
	                          (u32)picture.size());
	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	return writer.getBytes();
}

//! Panorama records as the player may find them: too short, too long, repeated, and a
//! texture reference longer than its record, each followed by a node tree with a hotspot.
std::vector<u8> panoramaRecordsDocument()
{
	using namespace DravelFormat;
	CDravelSerializer w;
	w.writeHeader();
	w.beginRecord(EDRT_DOCUMENT);
	w.beginRecord(EDRT_SCENE);
	w.writeInt(1);
	w.writeRecord(EDRT_PANORAMA_RESOLUTION, "\7\0\0\0", 4);
	w.writeRecord(EDRT_PANORAMA_SETTINGS, "\1\0\0\0\2\0\0\0\1\5\5\5", 12);
	w.writeRecord(EDRT_PANORAMA_RESOLUTION, "\1\0\0\0\2\0\0\0", 8);
	w.writeRecord(EDRT_PANORAMA_TEXTURE, "\x40\0\0\0#seed", 9);
	w.beginRecord(EDRT_NODE_TREE);
	w.beginRecord(EDRT_NODE_RECORD);
	w.writeBytes("hspt", 4);
	w.writeInt(1);
	w.writeString("spot");
	// Position, rotation, scale.
	for (f32 v : {0.f, 0.f, 1.f})
		writeVector(&w, v, v, v);
	w.writeBool(true);
	w.writeUInt(0);
	w.beginRecord(EDRT_NODE_PAYLOAD);
	writeHotspotPayload(&w, SHotspot{32, 32, "#seed.png", 0.f, {EDRT_HOTSPOT_GO_TO_SCENE}, 0});
	w.endRecord();
	w.endRecord();
	w.endRecord();
	w.writeRecord(EDRT_PANORAMA_TEXTURE, "\0\0\0\0", 4);
	w.endRecord();
	w.beginRecord(EDRT_START_SCENE);
	w.writeInt(0);
	w.endRecord();
	w.endRecord();
	return w.getBytes();
}

//! The settings of one 3D sound node record.
struct SSound
{
	const char* File;
	f32 Radius, MaxDistance;
	s32 Mode;
	s32 MaxInterval, MinInterval;
	f32 Volume;
	bool PlayAs2D;
};

void writeSoundPayload(CDravelSerializer* w, const SSound& sound)
{
	w->writeBox(core::aabbox3df(-2.5f, -2.5f, -2.5f, 2.5f, 2.5f, 2.5f));
	w->writeString(sound.File);
	w->writeFloat(sound.Radius);
	w->writeFloat(sound.MaxDistance);
	w->writeInt(sound.Mode);
	w->writeBool(true);
	w->writeInt(sound.MaxInterval);
	w->writeInt(sound.MinInterval);
	w->writeFloat(sound.Volume);
	w->writeBool(sound.PlayAs2D);
	w->writeInt(0);
}

//! Sound nodes of every play mode (and ones out of range) on a playable, an undecodable,
//! a missing and an empty file, with distances of zero and inverted, random intervals of
//! zero and inverted, huge and negative volumes and values that are not numbers; one
//! record is cut after its file name.
std::vector<u8> soundDocument(IrrlichtDevice* device)
{
	const SSound sounds[] = {
	    {"#seed.wav", 100.f, -1.f, 2, 5000, 1000, 1.f, false},
	    {"#seed.wav", 100.f, 1000.f, 1, 0, 0, 1.f, false},
	    {"#seed.wav", 0.f, 0.f, 3, 5000, 1000, 0.5f, true},
	    {"#seed.wav", 1000.f, 10.f, 1, 1000, 5000, 1.f, false},
	    {"#seed.wav", -5.f, -10.f, 1, -1, (s32)0x80000000, 1.f, false},
	    {"#seed.wav", 100.f, -1.f, 1, 0x7FFFFFFF, (s32)0x80000000, Huge, false},
	    {"#seed.wav", NaN, NaN, 2, 5000, 1000, NaN, false},
	    {"#seed.wav", Inf, -Inf, 3, 5000, 1000, -Inf, true},
	    {"#seed.wav", 100.f, -1.f, 2, 5000, 1000, -1.f, false},
	    {"#noise.wav", 100.f, -1.f, 2, 5000, 1000, 1.f, false},
	    {"#noise.wav", 100.f, -1.f, 3, 5000, 1000, 1.f, true},
	    {"#missing.wav", 100.f, -1.f, 2, 5000, 1000, 1.f, false},
	    {"#missing.wav", 100.f, -1.f, 3, 5000, 1000, 1.f, false},
	    {"#missing.wav", 100.f, -1.f, 1, 0, 0, 1.f, false},
	    {"", 100.f, -1.f, 3, 5000, 1000, 1.f, false},
	    {"#seed.wav", 100.f, -1.f, 0, 5000, 1000, 1.f, false},
	    {"#seed.wav", 100.f, -1.f, -7, 5000, 1000, 1.f, false},
	    {"#seed.wav", 100.f, -1.f, 0x7FFFFFFF, 5000, 1000, 1.f, false},
	};
	std::vector<PayloadWriter> payloads;
	for (const SSound& sound : sounds)
		payloads.push_back([=](CDravelSerializer* w) { writeSoundPayload(w, sound); });
	payloads.push_back(
	    [](CDravelSerializer* w)
	    {
		    w->writeBox(core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
		    w->writeString("#seed.wav");
	    });

	CDravelDocument* document = new CDravelDocument(device, 0);
	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager();
	CDravel3DScene* scene = new CDravel3DScene(smgr);
	scene->setName("sounds");
	addSeedNodes(smgr, DravelNodeType::Sound3D, 1, payloads);
	document->addScene(scene);
	scene->drop();
	smgr->drop();
	document->setStartSceneIndex(0);

	const std::vector<u8> wave = waveBytes();
	document->addEmbeddedFile(CDravelDocument::EEK_SOUND, "#seed.wav", wave.data(),
	                          (u32)wave.size());
	// A wave header that promises more than the file holds, then noise.
	std::vector<u8> noise = wave;
	noise.resize(20);
	for (u8 i = 0; i < 64; ++i)
		noise.push_back((u8)(i * 37));
	document->addEmbeddedFile(CDravelDocument::EEK_SOUND, "#noise.wav", noise.data(),
	                          (u32)noise.size());
	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	return writer.getBytes();
}

//! Many game characters at once, in two camps that attack each other: direct shots, shots
//! with clones of other characters and of a missing node, characters that hide or
//! remove themselves when hit or killed, and a few without health.
std::vector<u8> gameDocument(IrrlichtDevice* device)
{
	u8 none = 0;
	io::IReadFile* empty = device->getFileSystem()->createMemoryReadFile(&none, 0, "seed", false);
	CDravelDeserializer* context = new CDravelDeserializer(empty, device, 0);
	empty->drop();

	CDravelDocument* document = new CDravelDocument(device, 0);
	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager();
	CDravel3DScene* scene = new CDravel3DScene(smgr);
	scene->setName("game");
	addNode(context, smgr, DravelNodeType::Camera, 2, "camera", {0.f, 10.f, -50.f});
	const s32 count = 120;
	for (s32 i = 0; i < count; ++i)
	{
		const std::string name = i == 0 ? "host" : "actor" + std::to_string(i);
		scene::ISceneNode* actor =
		    addNode(context, smgr, DravelNodeType::Mesh, i == 0 ? 1 : 100 + i, name.c_str(),
		            {(f32)(i % 12) * 20.f, 0.f, (f32)(i / 12) * 20.f});
		const bool red = i % 2 == 0;
		SGameCharacter character = {i % 10 == 0 ? 0u : 2u,
		                            50.f,
		                            300.f,
		                            i % 7 == 0 ? 0 : 30,
		                            red ? "red" : "blue",
		                            red ? "blue" : "red",
		                            100.f,
		                            250,
		                            {i % 3 == 0   ? EGL_MIXED
		                             : i % 3 == 1 ? EGL_SHOOT_MISSING_BULLET
		                                          : EGL_SHOOT_SELF_AS_BULLET,
		                             EGL_HIDE_SELF, i % 2 ? EGL_HIDE_SELF : EGL_EMPTY,
		                             EGL_REMOVE_SELF}};
		attach(actor, new CSeedBehaviour(113, [=](CDravelSerializer* w)
		                                 { writeGameCharacter(w, character); }));
	}
	context->drop();
	document->addScene(scene);
	scene->drop();
	smgr->drop();
	document->setStartSceneIndex(0);
	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	return writer.getBytes();
}
} // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
		return 2;
	}
	SIrrlichtCreationParameters params;
	params.DriverType = video::EDT_NULL;
	params.LoggingLevel = ELL_ERROR;
	IrrlichtDevice* device = createDeviceEx(params);
	if (!device)
		return 1;

	const std::string folder = argv[1];
	bool ok = save(folder + "/full.drvl", fullDocument(device)) &&
	          save(folder + "/minimal.drvl", minimalDocument()) &&
	          save(folder + "/images.drvl", imagesDocument(device)) &&
	          save(folder + "/actions.drvl", actionsDocument(device)) &&
	          save(folder + "/hotspots.drvl", hotspotDocument(device)) &&
	          save(folder + "/panorama-records.drvl", panoramaRecordsDocument()) &&
	          save(folder + "/sounds.drvl", soundDocument(device)) &&
	          save(folder + "/game.drvl", gameDocument(device));
	for (const auto& type : behaviourPayloads())
	{
		const std::string name = folder + "/behaviour-" + std::to_string(type.first) + ".drvl";
		ok = ok && save(name, behaviourDocument(device, type.first, type.second));
	}
	device->drop();
	return ok ? 0 : 1;
}
