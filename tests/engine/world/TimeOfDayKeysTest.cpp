/*
 * Feeds short key lists to a day-long colour track and checks that it closes the day with a key at
 * 86400 seconds, blends linearly between keys and keeps its keys when given an empty list.
 */
#include "engine/world/TimeOfDayKeys.h"

#include <gtest/gtest.h>

TEST(TimeOfDayKeysTest, OneKeyAtNoonWrapsAndHoldsItsColour) {
  CBRG_TimeOfDayKeys track;
  DayKey key{43200.0f, {0.5f, 0.25f, 1.0f, 1.0f}};
  track.SetKeys(&key, 1);
  ASSERT_EQ(track.KeyCount(), 2u);
  EXPECT_FLOAT_EQ(track.Key(1).m_Time, 86400.0f);
  for (float t : {0.0f, 20000.0f, 43200.0f, 80000.0f}) {
    track.Update(t);
    EXPECT_FLOAT_EQ(track.Current()[0], 0.5f) << t;
    EXPECT_FLOAT_EQ(track.Current()[2], 1.0f) << t;
  }
}

TEST(TimeOfDayKeysTest, InterpolatesAndTreats86400AsMidnight) {
  CBRG_TimeOfDayKeys track;
  DayKey keys[2] = {{0.0f, {0.0f, 0.0f, 0.0f, 1.0f}}, {43200.0f, {1.0f, 0.5f, 0.0f, 1.0f}}};
  track.SetKeys(keys, 2);
  track.Update(21600.0f);
  EXPECT_FLOAT_EQ(track.Current()[0], 0.5f);
  EXPECT_FLOAT_EQ(track.Current()[3], 1.0f);
  // 64800 lies midway between the noon key (1.0) and the closing key at 86400, which repeats the
  // midnight colour (0.0), hence 0.5.
  track.Update(64800.0f);
  EXPECT_FLOAT_EQ(track.Current()[0], 0.5f);
  track.Update(86400.0f);
  EXPECT_FLOAT_EQ(track.Current()[0], 0.0f);
  EXPECT_EQ(track.Colour(), 0xFF000000u);
}

TEST(TimeOfDayKeysTest, EmptyListKeepsTrack) {
  CBRG_TimeOfDayKeys track;
  DayKey key{0.0f, {0.2f, 0.2f, 0.2f, 1.0f}};
  track.SetKeys(&key, 1);
  track.SetKeys(nullptr, 0);
  EXPECT_EQ(track.KeyCount(), 2u);
}
