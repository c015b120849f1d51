// The user's DOSBox configuration read as DOSBox 0.74 reads it: every way its [autoexec]
// can mount a drive of the bridge's is found and named by its line, and what DOSBox would
// not take for such a mount is left alone.
#include "dosbox/session/user_configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/visible.h"

namespace dosbox {
namespace {

TEST(UserConfiguration, EveryMountOfTheBridgesDrivesIsFoundByItsLine) {
  std::string padded = "[autoexec]\n";
  int padding_lines = 0;
  while (padded.size() < (1u << 20) + 10) {
    padded += "rem the first MiB of the file, and then some\n";
    ++padding_lines;
  }
  const std::string after_a_mib = "line " + std::to_string(padding_lines + 2) + " (mount c /tmp) mounts C:";
  const struct {
    std::string text;
    std::string conflict;  // the start of the message
  } cases[] = {
      {"[autoexec]\nmount c /home/me/other\n", "line 2 (mount c /home/me/other) mounts C:, which the bridge keeps for the working directory"},
      {"[sdl]\nfullscreen=true\n[AutoExec]\r\n  MOUNT Y: /tmp\r\n", "line 4 (  MOUNT Y: /tmp) mounts Y:, which the bridge keeps for itself"},
      {"[autoexec]\n@z:\\mount.com -t dir d /srv\n", "line 2 (@z:\\mount.com -t dir d /srv) mounts D:, which the bridge keeps for the programs"},
      {"[autoexec]\nimgmount c disk.img\n", "line 2 (imgmount c disk.img) mounts C:"},
      {"[autoexec]\nimgmount d cd.iso -t iso -fs iso\n", "line 2 (imgmount d cd.iso -t iso -fs iso) mounts D:"},
      // Past the first MiB; the file is read whole.
      {padded + "mount c /tmp\n", after_a_mib},
      // The section is what stands between '[' and ']', in any case; a name DOSBox does
      // not know leaves the section as it was.
      {"[autoexec]x\nmount c /tmp\n", "line 2 (mount c /tmp) mounts C:"},
      {"  [AUTOEXEC] the start  \nmount c /tmp\n", "line 2 (mount c /tmp) mounts C:"},
      {"[autoexec]\n[startup]\nmount c /tmp\n", "line 3 (mount c /tmp) mounts C:"},
      {"[autoexec]\nmount e /x\n[sdl]\nfullscreen=false\n[autoexec]\nmount y /y\n", "line 6 (mount y /y) mounts Y:"},
      // DOSBox's program by its path or drive, with or without its extension.
      {"[autoexec]\nz:mount c /tmp\n", "line 2 (z:mount c /tmp) mounts C:"},
      {"[autoexec]\n\\MOUNT.COM c /tmp\n", "line 2 (\\MOUNT.COM c /tmp) mounts C:"},
      {"[autoexec]\nZ:\\IMGMOUNT.EXE c disk.img\n", "line 2 (Z:\\IMGMOUNT.EXE c disk.img) mounts C:"},
      // The drive in quotes, in any case, with its colon, past options and their values.
      {"[autoexec]\nmount \"c\" /tmp\n", "line 2 (mount \"c\" /tmp) mounts C:"},
      {"[autoexec]\nmount \"C:\" \"/tmp/my folder\"\n", "line 2 (mount \"C:\" \"/tmp/my folder\") mounts C:"},
      {"[autoexec]\nmount -T DIR -freesize 100 -pr d ../data\n", "line 2 (mount -T DIR -freesize 100 -pr d ../data) mounts D:"},
      // Through the shell's other commands, its redirections and its variables.
      {"[autoexec]\ncall mount c /tmp\n", "line 2 (call mount c /tmp) mounts C:"},
      {"[autoexec]\ncall\\mount c /tmp\n", "line 2 (call\\mount c /tmp) mounts C:"},
      {"[autoexec]\nlh mount c /tmp\n", "line 2 (lh mount c /tmp) mounts C:"},
      {"[autoexec]\nif exist z:\\mount.com mount c /tmp\n", "line 2 (if exist z:\\mount.com mount c /tmp) mounts C:"},
      {"[autoexec]\nif not errorlevel 1 mount y /tmp\n", "line 2 (if not errorlevel 1 mount y /tmp) mounts Y:"},
      {"[autoexec]\nif a==a mount d /tmp\n", "line 2 (if a==a mount d /tmp) mounts D:"},
      {"[autoexec]\n>nul mount c /tmp\n", "line 2 (>nul mount c /tmp) mounts C:"},
      {"[autoexec]\nmount c /tmp >>log.txt | more\n", "line 2 (mount c /tmp >>log.txt | more) mounts C:"},
      {"[autoexec]\nset DRIVE=c\nmount %drive% /tmp\n", "line 3 (mount %drive% /tmp) mounts C:"},
      {"[autoexec]\nmo\x01unt c /tmp\n", "line 2 (mo\x01unt c /tmp) mounts C:"},  // the batch reader drops it
      {"[autoexec]\nsubst c: e:\\work\n", "line 2 (subst c: e:\\work) mounts C:"},
      {"[autoexec]\nmount -z c\n", "line 2 (mount -z c) moves drive Z: to C:"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> conflict = configuration_conflict(c.text);
    ASSERT_TRUE(conflict) << korvanel::testing::visible(c.text.substr(0, 200));
    EXPECT_TRUE(conflict->starts_with(c.conflict)) << korvanel::testing::visible(*conflict);
  }
}

TEST(UserConfiguration, WhatDosboxWouldNotMountThereIsLeftAlone) {
  const char* const fine[] = {
      "",
      "[autoexec]\nmount e /srv/data\nkeyb gr\n",  // another drive is the user's own
      "[dosbox]\nmount c /x\n",                     // not a command outside [autoexec]
      "mount c /x\n[autoexec]\n",                   // nor before any section
      "[sdl]\n[autoexec\nmount c /x\n",             // no ']': no section
      "[autoexec]\nrem mount c /x\n",
      "[autoexec]\necho mount c /x\n",
      "[autoexec]\n# mount c /x\n% mount d /x\n",  // comments
      "[autoexec]\n:mount c /x\n",                 // a label
      "[autoexec]\nmount -u c\nimgmount -u d\n",   // unmounts
      "[autoexec]\nmount c\nmount\nmount -cd\n",   // the usage, the list of mounts, the CD drives
      "[autoexec]\nmount cd /x\nmount c\\ /x\n",   // no drive
      "[autoexec]\nimgmount 2 disk.img -fs none\n",  // a BIOS disk, no drive
      "[autoexec]\nsubst c: /d\n",
      "[autoexec]\nmountain c /x\nmount.txt c /x\n@@mount c /x\n",  // other programs
      "[autoexec]\nset DRIVE=e\nmount %DRIVE% /tmp\n",
      "[autoexec]\nif a==b\n",
  };
  for (const char* text : fine) EXPECT_EQ(configuration_conflict(text), std::nullopt) << korvanel::testing::visible(text);
}

// Fed a line at a time, the check stops at the first conflict and keeps its line.
TEST(UserConfiguration, TheFirstConflictStands) {
  UserConfigurationCheck check;
  for (const char* line : {"[autoexec]", "mount d /a", "mount c /b"}) check.take(line);
  ASSERT_TRUE(check.conflict());
  EXPECT_TRUE(check.conflict()->starts_with("line 2 (mount d /a) mounts D:")) << *check.conflict();
}

}  // namespace
}  // namespace dosbox
