/*
 * Builds the fixtures the player tests need. CHeadlessPlatform gives the player a null-driver
 * engine device and reads the document from a chosen file. publishDocumentWithSound saves a
 * one-scene document with an embedded sound and appends the serialized bytes after a filler block.
 * It ends the file with an encoded trailer giving the document's offset and size, so a player
 * started on that path finds the document.
 */
#include "SoundPlayerSupport.h"
#include "SoundTestSupport.h"

#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/CDravelSerializer.h"
#include "format/CPlayerTrailer.h"

namespace soundtest
{

irr::IrrlichtDevice*
CHeadlessPlatform::createDevice(const irr::SIrrlichtCreationParameters& parameters)
{
	// Copies the caller's parameters so that only the driver and log level change and every other
	// setting the player chose is kept.
	irr::SIrrlichtCreationParameters headless = parameters;
	headless.DriverType = irr::video::EDT_NULL;
	headless.LoggingLevel = irr::ELL_ERROR;
	return irr::createDeviceEx(headless);
}

std::string publishDocumentWithSound(const std::string& soundName,
                                     const std::vector<unsigned char>& soundBytes)
{
	irr::SIrrlichtCreationParameters p;
	p.DriverType = irr::video::EDT_NULL;
	p.LoggingLevel = irr::ELL_NONE;
	irr::IrrlichtDevice* device = irr::createDeviceEx(p);
	CDravelDocument* document = new CDravelDocument(device, 0);
	irr::scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene* scene = new CDravel3DScene(smgr);
	smgr->drop();
	scene->setName("start");
	document->addScene(scene);
	scene->drop();
	document->setStartSceneIndex(0);
	document->addEmbeddedFile(2, soundName.c_str(), soundBytes.data(),
	                          static_cast<irr::u32>(soundBytes.size()));

	CDravelSerializer* writer = new CDravelSerializer();
	document->save(writer);
	std::vector<unsigned char> published(1000, 0x90);
	SPlayerTrailer trailer = CPlayerTrailer::makePublished(5);
	trailer.Magic = CPlayerTrailer::MagicValue;
	// The document begins right after the filler, so its offset is the filler length, 1000 bytes
	// here. The trailer has to be appended last, after the document bytes.
	trailer.DocumentOffset = static_cast<irr::u32>(published.size());
	trailer.DocumentSize = static_cast<irr::u32>(writer->getBytes().size());
	published.insert(published.end(), writer->getBytes().begin(), writer->getBytes().end());
	irr::u8 raw[CPlayerTrailer::ByteSize];
	CPlayerTrailer::encode(trailer, raw);
	published.insert(published.end(), raw, raw + sizeof(raw));
	writer->drop();
	document->drop();
	device->drop();
	return writeFile("published-player", published);
}

} // end namespace soundtest
