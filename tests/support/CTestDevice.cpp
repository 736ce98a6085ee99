/*
 * Builds a device of the chosen driver, size and log level at 32 bits, registering the program's
 * factories when creation succeeds; shared() builds one null device on its first call.
 */
#include "CTestDevice.h"
#include "runtime/CDravelFactories.h"

using namespace irr;

CTestDevice::CTestDevice(video::E_DRIVER_TYPE type, core::dimension2d<u32> size, ELOG_LEVEL logging)
{
	SIrrlichtCreationParameters p;
	p.DriverType = type;
	p.WindowSize = size;
	p.Bits = 32;
	p.LoggingLevel = logging;
	Device = createDeviceEx(p);
	if (Device)
		CDravelFactories::registerWith(Device->getSceneManager());
}

CTestDevice::~CTestDevice()
{
	// A failed createDeviceEx leaves Device null, so there is nothing to close or drop.
	if (!Device)
		return;
	// A window closes before the device goes, so the X connection ends cleanly.
	Device->closeDevice();
	Device->run();
	Device->drop();
}

IrrlichtDevice* CTestDevice::shared()
{
	static CTestDevice device(video::EDT_NULL, core::dimension2d<u32>(800, 600), ELL_ERROR);
	return device.get();
}
