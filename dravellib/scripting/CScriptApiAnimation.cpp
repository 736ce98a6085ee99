#include "CScriptApiAnimation.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

namespace irr
{

namespace
{
//! The animated mesh node (the document's or the engine's) a node is, or null.
scene::IAnimatedMeshSceneNode* asAnimatedMeshNode(scene::ISceneNode* node)
{
	const u32 type = node->getType();
	if (type != DravelNodeType::AnimatedMesh && type != scene::ESNT_ANIMATED_MESH)
		return 0;
	return dynamic_cast<scene::IAnimatedMeshSceneNode*>(node);
}

//! A frame number as the node's integer frame, truncated and held inside the integer
//! range; false for frames that are not numbers.
bool toFrame(f32 frame, s32& result)
{
	if (std::isnan(frame))
		return false;
	result = (s32)core::clamp(frame, -2147483520.f, 2147483520.f);
	return true;
}

//! The node of the call, or null after logging the message that fits.
scene::ISceneNode* animationTarget(const CScriptApiArguments& arguments)
{
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (arguments.getCount() != 2)
	{
		engine->log("Could not set animation, wrong amount of parameters.");
		return 0;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
		engine->log("Could not set animation, provided scene node is invalid.");
	return node;
}
} // namespace

void CScriptApiAnimation::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&setSceneNodeAnimation, "tnvSetSceneNodeAnimation");
	engine->registerFunction(&setSceneNodeAnimationLoop, "tnvSetSceneNodeAnimationLoop");
	engine->registerFunction(&setSceneNodeAnimationSpeed, "tnvSetSceneNodeAnimationSpeed");
}

int32_t CScriptApiAnimation::setSceneNodeAnimation(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	if (!arguments.getEngine())
		return 0;
	scene::ISceneNode* target = animationTarget(arguments);
	scene::IAnimatedMeshSceneNode* node = target ? asAnimatedMeshNode(target) : 0;
	scene::IAnimatedMesh* mesh = node ? node->getMesh() : 0;
	// Only skinned meshes have named animations; other nodes are left alone.
	if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
		return 0;

	const core::stringc name = arguments.getString(1);
	scene::CSkinnedMeshRanges* ranges = scene::CSkinnedMeshRanges::findForMesh(mesh);
	const scene::SAnimationRange* range = ranges ? ranges->findRange(name.c_str(), true) : 0;
	if (range)
	{
		s32 first = 0, last = 0;
		if (!toFrame(range->FirstFrame, first) || !toFrame(range->LastFrame, last))
			return 0;
		node->setFrameLoop(first, last);
		if (range->Speed != 0.f)
			node->setAnimationSpeed(range->Speed);
	}
	else if (name.equals_ignore_case("All"))
	{
		node->setFrameLoop(0, (s32)core::min_(mesh->getFrameCount(), 2147483647u));
		if (mesh->getAnimationSpeed() != 0.f)
			node->setAnimationSpeed(mesh->getAnimationSpeed());
	}
	else if (name.equals_ignore_case("None"))
		node->setFrameLoop(0, 0);
	return 0;
}

int32_t CScriptApiAnimation::setSceneNodeAnimationLoop(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	if (!arguments.getEngine())
		return 0;
	scene::ISceneNode* target = animationTarget(arguments);
	if (scene::IAnimatedMeshSceneNode* node = target ? asAnimatedMeshNode(target) : 0)
		node->setLoopMode(arguments.getBool(1));
	return 0;
}

int32_t CScriptApiAnimation::setSceneNodeAnimationSpeed(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	if (!arguments.getEngine())
		return 0;
	scene::ISceneNode* target = animationTarget(arguments);
	scene::IAnimatedMeshSceneNode* node = target ? asAnimatedMeshNode(target) : 0;
	const f32 framesPerSecond = arguments.getFloat(1);
	if (!node || !std::isfinite(framesPerSecond))
		return 0;
	// The engine's node counts in frames per second, the document's in frames per
	// millisecond (as its "FramesPerSecond" property converts).
	if (node->getType() == DravelNodeType::AnimatedMesh)
		node->setAnimationSpeed(framesPerSecond * 0.001f);
	else
		node->setAnimationSpeed(framesPerSecond);
	return 0;
}

} // end namespace irr
