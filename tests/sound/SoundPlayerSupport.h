#pragma once

#include "CPlayerPlatform.h"

#include <string>
#include <vector>

namespace soundtest
{

//! The real platform (and so the real sound engine) with a headless engine device and a
//! chosen executable to read the document from.
class CHeadlessPlatform : public CPlayerPlatform
{
public:
	explicit CHeadlessPlatform(const std::string& executable) : Executable(executable) {}
	irr::core::stringc getExecutablePath() override { return Executable.c_str(); }
	irr::IrrlichtDevice* createDevice(const irr::SIrrlichtCreationParameters& parameters) override;

private:
	std::string Executable;
};

//! Writes a published executable whose document has one empty 3D start scene and the
//! given sound file in its archive under soundName; returns its path.
std::string publishDocumentWithSound(const std::string& soundName,
                                     const std::vector<unsigned char>& soundBytes);

} // end namespace soundtest
