#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

class ITNControlInterface;

//! Sets the text of a 2D overlay (type 15), with $name$ placeholders replaced by the
//! values of the player's variables.
class CTNActionSetOverlayText : public ITNAction
{
public:
	static const irr::u32 TypeId = 15;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	//! Substitution never makes a text longer than the text itself plus this many bytes;
	//! placeholders beyond that stay as written. Variables can hold long texts, and one
	//! line may name one many times.
	static const irr::u32 MaxGrowth = 1u << 20;

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	//! "Change which Overlay", "Text".
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	//! The text with every $name$ naming an existing variable replaced by its value,
	//! scanning left to right. Inserted values are not scanned again. A name without a
	//! variable leaves its "$" in place, and its closing "$" may open the next
	//! placeholder. Without a control interface the text is returned as it is.
	static irr::core::stringc substitute(const irr::core::stringc& text,
	                                     ITNControlInterface* control);

	CTNNodeSelection Overlay;
	irr::core::stringc Text;
};
