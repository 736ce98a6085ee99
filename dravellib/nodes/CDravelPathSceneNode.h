#pragma once

#include "format/IDravelSerializationSupport.h"
#include <irrlicht.h>

//! A list of control points with a smooth curve through them (type code dpth).
//!
//! The curve is a Hermite spline whose tangents are the neighbour differences scaled
//! by the tightness; an open path runs from the first point to the last, a closed one
//! wraps from the last point back to the first. The node draws nothing unless a debug
//! flag is set, and then marks its points and the curve.
class CDravelPathSceneNode : public irr::scene::ISceneNode, public IDravelSerializationSupport
{
public:
	CDravelPathSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* mgr,
	                     irr::s32 id,
	                     const irr::core::vector3df& position = irr::core::vector3df(0, 0, 0));

	//! The curve at parameter t: 0 to 1 covers an open path, every unit of t one round
	//! of a closed one. Node-local when local is true, else in world space. Fewer than
	//! two points give the origin, untransformed; a non-finite t counts as 0.
	irr::core::vector3df getPathPoint(irr::f32 t, bool local = false) const;

	//! Control point in world space; an index outside the list gives the origin.
	irr::core::vector3df getPoint(irr::u32 index) const;
	irr::u32 getPointCount() const { return Points.size(); }
	const irr::core::array<irr::core::vector3df>& getPoints() const { return Points; }
	//! Replaces the points and recomputes the box from them.
	void setPoints(const irr::core::array<irr::core::vector3df>& points);

	irr::f32 getTightness() const { return Tightness; }
	void setTightness(irr::f32 tightness) { Tightness = tightness; }
	bool isClosed() const { return Closed; }
	void setClosed(bool closed) { Closed = closed; }

	void OnRegisterSceneNode() override;
	void render() override;
	const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return Box; }
	irr::scene::ESCENE_NODE_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;
	irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
	                              irr::scene::ISceneManager* newManager = 0) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

private:
	void recalculateBox();

	irr::core::array<irr::core::vector3df> Points;
	irr::f32 Tightness;
	bool Closed;
	irr::core::aabbox3d<irr::f32> Box;
};
