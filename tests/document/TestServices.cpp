// The services object, its process-wide accessor and the per-user settings store.
#include "DocumentTestSupport.h"
#include "runtime/CSettingsStore.h"
#include "runtime/CStagehandServices.h"

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace irr;
using irr::stagehand::CStagehandServices;
using irr::stagehand::getStagehandServices;

namespace
{
std::string readWholeFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Services : public ::testing::Test
{
protected:
	Services()
	    : Folder(makeTempFolder("tenvara_services_")),
	      StorePath(Folder + "/config/tenvara/settings")
	{
	}
	~Services() override { removeTree(Folder); }
	std::string Folder;
	std::string StorePath;
};
} // namespace

TEST_F(Services, AccessorNeverReturnsADestroyedObject)
{
	// No services object may be alive at the start, so a test that leaked one earlier would fail
	// here first.
	EXPECT_EQ(nullptr, getStagehandServices());
	// Each new object becomes the current one, and dropping the newest hands the accessor back to
	// the one made before it.
	CStagehandServices* older = new CStagehandServices(0, 0, StorePath);
	CStagehandServices* newer = new CStagehandServices(0, 0, StorePath);
	EXPECT_EQ(newer, getStagehandServices());
	newer->drop();
	EXPECT_EQ(older, getStagehandServices())
	    << "the newer one is gone, the older one is current again";
	older->drop();
	EXPECT_EQ(nullptr, getStagehandServices());

	// Same pair dropped oldest first: the accessor must keep pointing at the newer object rather
	// than move to the destroyed one or to null.
	older = new CStagehandServices(0, 0, StorePath);
	newer = new CStagehandServices(0, 0, StorePath);
	older->drop();
	EXPECT_EQ(newer, getStagehandServices());
	newer->drop();
	EXPECT_EQ(nullptr, getStagehandServices());
}

TEST_F(Services, HoldsDeviceAndKeepsWhatThePlayerSets)
{
	CTestDevice device;
	CStagehandServices* services = new CStagehandServices(device.get(), 0, StorePath);
	// The services object takes one reference on the device, which its drop gives back, as the
	// count of one further down shows.
	EXPECT_EQ(2, device->getReferenceCount());
	EXPECT_EQ(device.get(), services->getDevice());
	EXPECT_EQ(nullptr, services->getSoundEngine());
	EXPECT_EQ(nullptr, services->getDocument());
	EXPECT_EQ(nullptr, services->getControlInterface());
	// The address is only stored and compared by the test, never read through.
	CDravelDocument* document = reinterpret_cast<CDravelDocument*>(0x1000);
	services->setDocument(document);
	EXPECT_EQ(document, services->getDocument());
	EXPECT_EQ(nullptr, services->createPhysicsSimulation(true));
	services->drop();
	EXPECT_EQ(1, device->getReferenceCount());
}

TEST_F(Services, SettingsReadBackWhatWasWrittenAndFailWithoutChangingTheOutputs)
{
	CStagehandServices* services = new CStagehandServices(0, 0, StorePath);
	// Both values serve as markers: the failing reads below must leave 77 and "keep" as they were.
	s32 number = 77;
	char buffer[8] = "keep";
	EXPECT_FALSE(services->getSettingInt("Software\\Game", "Level", number))
	    << "nothing stored yet";
	EXPECT_FALSE(services->getSettingString("Software\\Game", "Name", buffer, sizeof(buffer)));
	EXPECT_EQ(77, number);

	EXPECT_TRUE(services->setSettingInt("Software\\Game", "Level", -12));
	EXPECT_TRUE(services->setSettingString("Software\\Game", "Name", "Ada"));
	// Tab, newline and backslash have to come back unchanged through the stored file's text.
	EXPECT_TRUE(services->setSettingString("Software\\Game", "Odd", "tab\there\nline\\"));
	EXPECT_TRUE(services->getSettingInt("software\\GAME", "level", number))
	    << "keys ignore letter case";
	EXPECT_EQ(-12, number);
	EXPECT_TRUE(services->getSettingString("Software\\Game", "Name", buffer, sizeof(buffer)));
	EXPECT_STREQ("Ada", buffer);

	char odd[32];
	EXPECT_TRUE(services->getSettingString("Software\\Game", "Odd", odd, sizeof(odd)));
	EXPECT_STREQ("tab\there\nline\\", odd);

	// A value of the other type, or a text that does not fit with its zero, is a failure.
	EXPECT_FALSE(services->getSettingInt("Software\\Game", "Name", number));
	EXPECT_EQ(-12, number);
	char small[3] = {'x', 'y', 0};
	// "Ada" needs four bytes with its terminating zero, so three bytes fail and keep "xy", while
	// exactly four succeed.
	EXPECT_FALSE(services->getSettingString("Software\\Game", "Name", small, 3));
	EXPECT_STREQ("xy", small);
	char exact[4];
	EXPECT_TRUE(services->getSettingString("Software\\Game", "Name", exact, 4));

	EXPECT_TRUE(services->setSettingInt("Software\\Game", "Level", 5));
	EXPECT_TRUE(services->getSettingInt("Software\\Game", "Level", number));
	EXPECT_EQ(5, number);
	services->drop();

	// A second store over the same file sees the same values.
	CSettingsStore again(StorePath);
	// A separate store over the same file reads 5, so the services object's writes reached the
	// file and not only memory.
	EXPECT_TRUE(again.getInt("Software\\Game", "Level", number));
	EXPECT_EQ(5, number);
}

TEST_F(Services, KeyPathsStayInsideTheStoreFile)
{
	CSettingsStore store(StorePath);
	// Names with ".." or a leading slash are only keys inside the one file: neither escape path
	// exists afterwards, and the value still reads back.
	ASSERT_TRUE(store.setString("../../../escape", "../name", "v"));
	ASSERT_TRUE(store.setInt("/etc/passwd", "x", 1));
	struct stat info;
	EXPECT_NE(0, stat((Folder + "/escape").c_str(), &info));
	EXPECT_NE(0, stat((Folder + "/config/escape").c_str(), &info));
	char buffer[4];
	EXPECT_TRUE(store.getString("../../../escape", "../name", buffer, sizeof(buffer)));
	EXPECT_STREQ("v", buffer);
	ASSERT_EQ(0, stat(StorePath.c_str(), &info));
	// The store file is created readable and writable by its owner only.
	EXPECT_EQ(0600u, info.st_mode & 0777u);
}

TEST_F(Services, AWriteThatCannotFinishLeavesTheOldContent)
{
	CSettingsStore store(StorePath);
	ASSERT_TRUE(store.setInt("k", "v", 1));
	const std::string before = readWholeFile(StorePath);

	// A file size limit makes the write of the new content fail part-way.
	rlimit saved;
	getrlimit(RLIMIT_FSIZE, &saved);
	rlimit small = saved;
	// At 32 bytes, the 200-character value cannot be written in full.
	small.rlim_cur = 32;
	// Going past the limit raises SIGXFSZ, which would end the test process; ignored, the write
	// fails with an error instead.
	void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
	setrlimit(RLIMIT_FSIZE, &small);
	const bool written = store.setString("k", "long", std::string(200, 'x').c_str());
	// Limit and handler are restored straight after the write, before the checks below read the
	// file.
	setrlimit(RLIMIT_FSIZE, &saved);
	signal(SIGXFSZ, previous);

	EXPECT_FALSE(written);
	EXPECT_EQ(before, readWholeFile(StorePath));
	s32 value = 0;
	EXPECT_TRUE(store.getInt("k", "v", value));
	EXPECT_EQ(1, value);
	int leftovers = 0;
	if (DIR* dir = opendir((Folder + "/config/tenvara").c_str()))
	{
		while (dirent* entry = readdir(dir))
			leftovers += entry->d_name[0] != '.';
		closedir(dir);
	}
	EXPECT_EQ(1, leftovers) << "no temporary file is left behind";
}

TEST(SettingsStorePath, FollowsTheConfigurationFolderOfTheUser)
{
	const char* saved = getenv("XDG_CONFIG_HOME");
	// The value is copied because setenv may invalidate the pointer getenv returned.
	const std::string keep = saved ? saved : "";
	setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
	EXPECT_EQ("/somewhere/config/tenvara/settings", CSettingsStore::getDefaultPath());
	// A relative XDG_CONFIG_HOME is not used; the path falls back to HOME's .config folder,
	// checked only when HOME is set.
	setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
	const std::string home = getenv("HOME") ? getenv("HOME") : "";
	if (!home.empty())
	{
		EXPECT_EQ(home + "/.config/tenvara/settings", CSettingsStore::getDefaultPath());
	}
	// The variable is put back as it was found, or removed if it was unset, so later tests see the
	// user's real setting.
	if (saved)
		setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
	else
		unsetenv("XDG_CONFIG_HOME");
}
