/*
 * Puts text into a 2D overlay node chosen through a node selection. Before that, substitute
 * replaces $name$ placeholders with variable values from the player's control interface.
 * substitute works on the raw bytes with memchr and builds its result in a std::string, capped at
 * MaxGrowth bytes above the original length. The payload is a leading zero word, the selection and
 * the text.
 */
#include "CTNActionSetOverlayText.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "services/ITNControlInterface.h"
#include "services/ITNVariable.h"
#include "services/StagehandServices.h"

#include <cstring>
#include <string>

using namespace irr;

ITNAction* CTNActionSetOverlayText::create(sound::ISoundEngine* /*soundEngine*/,
                                           IrrlichtDevice* /*device*/)
{
	return new CTNActionSetOverlayText();
}

ITNAction* CTNActionSetOverlayText::clone() const
{
	CTNActionSetOverlayText* copy = new CTNActionSetOverlayText();
	copy->Overlay = Overlay;
	copy->Text = Text;
	return copy;
}

core::stringc CTNActionSetOverlayText::substitute(const core::stringc& text,
                                                  ITNControlInterface* control)
{
	const c8* begin = text.c_str();
	const size_t length = text.size();
	// Text without any '$' is returned as it is, and no variables are looked up.
	if (!control || !std::memchr(begin, '$', length))
		return text;

	// One pass over the original: everything up to the scan position is final, so the
	// result grows by appending and inserted values are never looked at again.
	const size_t limit = length + MaxGrowth;
	std::string result;
	size_t scan = 0;
	while (scan < length)
	{
		const c8* open = (const c8*)std::memchr(begin + scan, '$', length - scan);
		if (!open)
			break;
		const size_t first = (size_t)(open - begin);
		// The search for the closing '$' stops at the end of the text. An unclosed '$' ends the
		// scan, and the rest is copied unchanged. Example: '$x$y$' with x unknown and y holding 7
		// gives '$x7'.
		const c8* close = (const c8*)std::memchr(open + 1, '$', length - first - 1);
		if (!close)
			break;
		const size_t second = (size_t)(close - begin);
		const std::string name(begin + first + 1, second - first - 1);
		ITNVariable* variable = control->getVariable(name.c_str(), false);
		const c8* value = variable ? variable->getValueAsString() : 0;
		const size_t valueLength = value ? std::strlen(value) : 0;
		// The length the result would have if it stopped after this placeholder.
		const size_t lengthAfter =
		    result.size() + (first - scan) + valueLength + (length - second - 1);
		// Example: a 10-byte text may grow to 10 + MaxGrowth bytes. A value that would go past
		// that ends substitution at its own placeholder.
		if (value && lengthAfter <= limit)
		{
			result.append(begin + scan, first - scan);
			result.append(value, valueLength);
			scan = second + 1;
		}
		else if (value)
			break; // no room left: the rest stays as written
		else
		{
			// Only the opening '$' and the text before it are kept, so the unknown name's closing
			// '$' can start the next placeholder.
			result.append(begin + scan, first + 1 - scan);
			scan = first + 1;
		}
	}
	result.append(begin + scan, length - scan);
	// Built from the byte count rather than from a terminator.
	return core::stringc(result.c_str(), (u32)result.size());
}

void CTNActionSetOverlayText::execute(scene::ISceneNode* currentNode,
                                      scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* node = Overlay.find(currentNode, sceneManager);
	// Only nodes of the custom overlay type are changed, which makes the static cast below hold.
	if (!node || node->getType() != DravelNodeType::Overlay2D)
		return;
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	// Without a control interface the text is still set, just without substitution.
	ITNControlInterface* control = services ? services->getControlInterface() : 0;
	static_cast<CDravel2DOverlayNode*>(node)->setText(substitute(Text, control).c_str());
}

void CTNActionSetOverlayText::serializeAttributes(io::IAttributes* out,
                                                  io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	Overlay.serializeAttribute(out, "Change which Overlay");
	out->addString("Text", Text.c_str());
}

void CTNActionSetOverlayText::deserializeAttributes(io::IAttributes* in,
                                                    io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	Overlay.deserializeAttribute(in, "Change which Overlay");
	if (in->existsAttribute("Text"))
		Text = in->getAttributeAsString("Text");
}

void CTNActionSetOverlayText::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// A leading word written as 0, which readPayload reads and discards.
	writer->writeUInt(0);
	writer->writeInt(Overlay.NodeId);
	writer->writeBool(Overlay.UseCurrentNode);
	writer->writeString(Text);
}

void CTNActionSetOverlayText::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	reader->readUInt();
	Overlay.NodeId = reader->readInt();
	Overlay.UseCurrentNode = reader->readBool();
	reader->readString(Text);
}
