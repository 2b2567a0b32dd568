// Pages drawn and written as PNG files, read back to check where the ink went.
#include "preview/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zt::preview {
namespace {

TEST(PngWriter, DotsLandWhereThePrinterPutThem) {
  // One dot an inch in and two inches down on a 9-pin printer; a letter in text mode.
  Page page;
  page.dots.push_back(Dot{720, 2160, 15});
  page.text.push_back(TextMark{0, 0, 'A'});
  page.text.push_back(TextMark{72, 0, ' '});
  PaperSettings paper;
  const GreyImage image = RenderPage(page, paper, 100);
  EXPECT_EQ(image.width, 850);
  EXPECT_EQ(image.height, 1100);

  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zt-png-test-" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(WritePng(path.string(), image, error)) << error;
  GreyImage back;
  ASSERT_TRUE(ReadPng(path.string(), back, error)) << error;
  std::filesystem::remove(path);
  ASSERT_EQ(back.width, 850);
  ASSERT_EQ(back.height, 1100);
  // A 1/72-inch dot is about 1.4 pixels across at 100 dpi.
  EXPECT_EQ(back.At(100, 200), 0);
  EXPECT_EQ(back.At(97, 200), 255);
  EXPECT_EQ(back.At(100, 204), 255);
  // The letter's cell outline is grey; the blank draws nothing.
  EXPECT_LT(back.At(0, 0), 255);
  EXPECT_GT(back.At(0, 0), 0);
  EXPECT_EQ(back.At(12, 5), 255);
  EXPECT_EQ(back.At(8, 0), 255);
}

TEST(PngWriter, FailuresAreReported) {
  std::string error;
  GreyImage image;
  EXPECT_FALSE(WritePng("x.png", image, error));
  image = RenderPage(Page{}, PaperSettings{}, 20);
  EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", image, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
  GreyImage back;
  EXPECT_FALSE(ReadPng("/nonexistent-folder/x.png", back, error));
}

}  // namespace
}  // namespace zt::preview
