#pragma once

#include "IDravelSerializationSupport.h"

#include <irrlicht.h>

//! Node type codes of the document's node family. Four ASCII letters packed like the
//! engine's own node type identifiers (first letter in the lowest byte), so they share
//! the engine's number space and work with ISceneManager's search by type.
namespace DravelNodeType
{
//! Packs four letters into a node type code.
constexpr irr::scene::ESCENE_NODE_TYPE make(char a, char b, char c, char d)
{
	return (irr::scene::ESCENE_NODE_TYPE)MAKE_IRR_ID(a, b, c, d);
}

constexpr irr::scene::ESCENE_NODE_TYPE Mesh = make('d', 'm', 's', 'h');
constexpr irr::scene::ESCENE_NODE_TYPE SkyBox = make('d', 's', 'k', 'y');
constexpr irr::scene::ESCENE_NODE_TYPE AnimatedMesh = make('d', 'a', 'n', 'm');
constexpr irr::scene::ESCENE_NODE_TYPE Camera = make('d', 'c', 'a', 'm');
constexpr irr::scene::ESCENE_NODE_TYPE Light = make('d', 'l', 'g', 'h');
constexpr irr::scene::ESCENE_NODE_TYPE Billboard = make('d', 'b', 'l', 'l');
constexpr irr::scene::ESCENE_NODE_TYPE DummyTransformation = make('d', 'd', 'y', 't');
constexpr irr::scene::ESCENE_NODE_TYPE Path = make('d', 'p', 't', 'h');
constexpr irr::scene::ESCENE_NODE_TYPE Overlay2D = make('d', '2', 'd', 'o');
constexpr irr::scene::ESCENE_NODE_TYPE Sound3D = make('d', '3', 'd', 's');
constexpr irr::scene::ESCENE_NODE_TYPE Hotspot = make('h', 's', 'p', 't');

//! True when the code names one of the document's node classes (all eleven codes,
//! whether or not their class is available yet).
constexpr bool isKnownCode(irr::u32 code)
{
	return code == Mesh || code == SkyBox || code == AnimatedMesh || code == Camera ||
	       code == Light || code == Billboard || code == DummyTransformation || code == Path ||
	       code == Overlay2D || code == Sound3D || code == Hotspot;
}

//! The payload interface of a document node, or null for other nodes.
inline IDravelSerializationSupport* getPayload(irr::scene::ISceneNode* node)
{
	if (!node || !isKnownCode(node->getType()))
		return 0;
	return dynamic_cast<IDravelSerializationSupport*>(node);
}

//! The four letters of a code, lowest byte first, as a terminated string
//! (a zero byte inside the code ends the text early).
struct SName
{
	char text[5];
};
inline SName toName(irr::u32 code)
{
	SName n;
	for (int i = 0; i < 4; ++i)
		n.text[i] = (char)((code >> (8 * i)) & 0xff);
	n.text[4] = 0;
	return n;
}
} // namespace DravelNodeType
