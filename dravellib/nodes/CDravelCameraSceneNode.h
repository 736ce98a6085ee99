#pragma once

#include "format/IDravelSerializationSupport.h"
#include <irrlicht.h>

//! The document's camera (type code dcam).
//!
//! A complete camera: view matrix from the absolute position, the target and the up
//! vector; perspective projection from field of view, aspect ratio and clip planes; the
//! culling frustum the scene manager reads. On top of that it keeps the document's
//! "active" mark (the camera a scene starts with) and an automatic aspect ratio that
//! follows the screen size.
//!
//! Input handed to the camera is offered to its event-receiving behaviours in order
//! while input receiving is enabled; the first one that consumes it ends the offer.
class CDravelCameraSceneNode : public irr::scene::ICameraSceneNode,
                               public IDravelSerializationSupport
{
public:
	//! The editor hook is unused by the player.
	CDravelCameraSceneNode(void* editorHook, irr::scene::ISceneNode* parent,
	                       irr::scene::ISceneManager* mgr, irr::s32 id,
	                       const irr::core::vector3df& position = irr::core::vector3df(0, 0, 0),
	                       const irr::core::vector3df& lookat = irr::core::vector3df(0, 0, 100));
	~CDravelCameraSceneNode() override;

	// --- camera --------------------------------------------------------------------------
	void setProjectionMatrix(const irr::core::matrix4& projection,
	                         bool isOrthogonal = false) override;
	const irr::core::matrix4& getProjectionMatrix() const override;
	const irr::core::matrix4& getViewMatrix() const override;
	void setViewMatrixAffector(const irr::core::matrix4& affector) override;
	const irr::core::matrix4& getViewMatrixAffector() const override;
	bool OnEvent(const irr::SEvent& event) override;
	//! With target and rotation bound, also turns the node to face the target.
	void setTarget(const irr::core::vector3df& pos) override;
	//! With target and rotation bound, also moves the target along the new +Z axis.
	void setRotation(const irr::core::vector3df& rotation) override;
	const irr::core::vector3df& getTarget() const override;
	void setUpVector(const irr::core::vector3df& pos) override;
	const irr::core::vector3df& getUpVector() const override;
	irr::f32 getNearValue() const override;
	irr::f32 getFarValue() const override;
	irr::f32 getAspectRatio() const override;
	irr::f32 getFOV() const override;
	void setNearValue(irr::f32 zn) override;
	void setFarValue(irr::f32 zf) override;
	void setAspectRatio(irr::f32 aspect) override;
	void setFOV(irr::f32 fovy) override;
	const irr::scene::SViewFrustum* getViewFrustum() const override;
	void setInputReceiverEnabled(bool enabled) override;
	bool isInputReceiverEnabled() const override;
	void bindTargetAndRotation(bool bound) override;
	bool getTargetAndRotationBinding(void) const override;

	//! Sets the size of the camera's symbol, which gives the node its box: a cube whose
	//! half-size is (width + height) / 6. A zero side counts as 1.
	virtual void setIconSize(irr::f32 width, irr::f32 height);

	// --- document state ----------------------------------------------------------------
	//! The scene starts with the first camera marked active.
	bool isActive() const { return Active; }
	void setActive(bool active) { Active = active; }
	//! While set, the aspect ratio is taken from the screen size.
	bool isAutomaticAspect() const { return AutomaticAspect; }
	void setAutomaticAspect(bool automatic);
	//! Sets the aspect ratio to screen width / height (4/3 for a degenerate screen) and
	//! recalculates the projection.
	void takeAspectFromScreen();

	// --- scene node ------------------------------------------------------------------------
	void OnRegisterSceneNode() override;
	void render() override;
	const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
	irr::video::SMaterial& getMaterial(irr::u32 i) override;
	irr::u32 getMaterialCount() const override;
	irr::scene::ESCENE_NODE_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;
	irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
	                              irr::scene::ISceneManager* newManager = 0) override;

	// --- payload -------------------------------------------------------------------------
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	//! Literals of the "AspectRatio" property, index 0 standing for automatic.
	static const char* const AspectRatioNames[];
	//! The aspect ratio each literal stands for (index 0 unused).
	static const irr::f32 AspectRatioValues[];
	static const irr::u32 AspectRatioCount = 7;
	//! Index of the preset matching the aspect ratio, 0 when none does.
	static irr::u32 findAspectPreset(irr::f32 aspect);

	//! Recomputes the projection matrix from field of view, aspect and clip planes.
	void recalculateProjectionMatrix();
	//! Recomputes the view matrix and the frustum from the current absolute position.
	void recalculateViewArea();

private:
	void writePropertySet(irr::io::IAttributes* out) const;
	void readPropertySet(irr::io::IAttributes* in);
	void writeEngineSet(irr::io::IAttributes* out,
	                    irr::io::SAttributeReadWriteOptions* options) const;
	void readEngineSet(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options);
	//! Screen size of the video driver as width / height, or 0 without a driver.
	irr::f32 getScreenAspect() const;

	irr::core::vector3df Target;
	irr::core::vector3df UpVector;
	irr::f32 Fovy;
	irr::f32 Aspect;
	irr::f32 ZNear;
	irr::f32 ZFar;
	irr::scene::SViewFrustum ViewArea;
	irr::core::matrix4 Affector;
	bool InputReceiverEnabled;
	bool TargetAndRotationAreBound;
	bool Active;
	bool AutomaticAspect;
	irr::core::aabbox3d<irr::f32> Box;
	irr::video::SMaterial IconMaterial;
	//! Screen size the automatic aspect was last taken from.
	irr::core::dimension2d<irr::u32> AspectScreenSize;
};
