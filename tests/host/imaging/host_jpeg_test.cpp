// JPEG outputs as good as their inputs, through monohost under Wine: a JPEG
// input's quality and sampling kept (inputs made by the reference encoder,
// by monohost's own and by WIC, at several of each), other inputs at quality
// 90, --quality over both; grey results as one channel that decodes to what
// three channels would, unless a colour profile not of grey goes with them;
// and --verbose telling each choice. What an output holds is read back from
// its bytes by the tests' own code (jpeg_facts.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/imaging/jpeg_encoder.h"
#include "tests/host/support/host_runner.h"
#include "tests/host/support/jpeg_facts.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_images.h"

namespace {

// Checks monohost's JPEG output end to end. Apart from InputsAreWhatTheyWereMadeAs, which looks
// only at the reference files, a test puts its inputs in a fresh folder, has Filter run the host
// once over the whole list, then reads the outputs' facts back and compares them with the inputs'
// or with fixed figures. An input's index in the vector ties this together: it numbers the output
// file and picks the expected values. Runs within one test share a folder, so a later run reuses
// the output names of the one before.
JpegFacts FactsOf(const std::string& path)
{
    return ReadJpegFacts(FileText(path));
}

std::string Describe(const JpegFacts& facts)
{
    // An empty SamplingOf means a layout it has no name for. The parentheses round the conditional
    // are needed, since + binds tighter than ?: does.
    return "quality " + std::to_string(facts.quality) + ", " + std::to_string(facts.components) + " components, " +
           (SamplingOf(facts).empty() ? "other sampling" : SamplingOf(facts));
}

// One file to filter. For an input that is no JPEG the tests store a default JpegFacts{}, as there
// is nothing to read from it.
struct Input {
    std::string name;
    std::string path;
    JpegFacts facts;  // as the file holds them
};

// The reference encoder's files that jpeg_inputs.sh made, or none (and why).
std::vector<Input> ReferenceInputs(std::string* note)
{
    // With the variable unset getenv gives null and the list stays empty. The note is filled
    // either way, so a caller can tell why there are no files.
    const char* folder = getenv("ZQ_CJPEG_FOLDER");
    const char* why = getenv("ZQ_CJPEG_FOLDER_NOTE");
    *note = why != nullptr ? why : "the test did not run through tests/host/imaging/jpeg_inputs.sh";
    std::vector<Input> inputs;
    if (folder == nullptr)
        return inputs;
    // The names are data too: InputsAreWhatTheyWereMadeAs takes the expected quality from the
    // digits after the q, and one component from a leading "grey". A new name has to keep that
    // form.
    for (const char* name : {"q92_1x1", "q75_2x2", "q60_2x1", "q97_1x2", "q30_2x2", "q100_1x1", "grey_q85",
                             "grey_q50"}) {
        const std::string path = std::string(folder) + "\\" + name + ".jpg";
        // The prefix "cjpeg " is six characters long, and InputsAreWhatTheyWereMadeAs cuts off
        // exactly six to get the bare name back.
        inputs.push_back(Input{std::string("cjpeg ") + name, path, FactsOf(path)});
    }
    return inputs;
}

std::string OwnJpeg(const TestImage& image, int quality, JpegSampling sampling)
{
    Bytes file;
    // Rows are passed as tightly packed: an 80 pixel row of three channels has a stride of 240
    // bytes, with no padding.
    EncodeJpeg(image.pixels.data(), image.width, image.height, image.channels,
               size_t(image.width) * size_t(image.channels), JpegEncoding{quality, sampling, {0, 0, 0}}, &file);
    return std::string(file.begin(), file.end());
}

// JPEG inputs of several qualities and samplings, made by the reference
// encoder (where jpeg_inputs.sh ran), by monohost's encoder and by WIC.
std::vector<Input> JpegInputs(const std::string& folder)
{
    std::string note;
    std::vector<Input> inputs = ReferenceInputs(&note);
    if (inputs.empty())
        fprintf(stderr, "note: no reference encoder's inputs: %s\n", note.c_str());
    // Both sides are multiples of 16, so the blocks of each sampling below, up to 16 x 16 pixels
    // for 4:2:0, fill the picture without a partial one at the edge.
    const TestImage picture = GradientImage(80, 48);
    const struct {
        int quality;
        JpegSampling sampling;
        const char* name;
    } own[] = {{88, Sampling444, "own q88 4:4:4"}, {70, Sampling422, "own q70 4:2:2"},
               {95, Sampling420, "own q95 4:2:0"}, {50, Sampling440, "own q50 4:4:0"}};
    for (const auto& made : own) {
        // The file is named by quality alone, so the qualities in the table must differ; two alike
        // would share one file, and the first entry's facts would no longer match it.
        const std::string path = folder + "\\own_" + std::to_string(made.quality) + ".jpg";
        PutFileBytes(path, OwnJpeg(picture, made.quality, made.sampling));
        inputs.push_back(Input{made.name, path, FactsOf(path)});
    }
    const std::string wic = folder + "\\wic.jpg";
    // WIC's file joins the list only if it could be written, so the list's length varies from one
    // system to another.
    if (WriteTestImage(wic, picture))
        inputs.push_back(Input{"WIC's", wic, FactsOf(wic)});
    return inputs;
}

std::string Output(const std::string& folder, size_t index)
{
    return folder + "\\out_" + std::to_string(index) + ".jpg";
}

// Runs the host once over all inputs. The options go before the input and output pairs, and output
// i belongs to inputs[i], which the callers rely on when they read results back.
HostRun Filter(const std::string& folder, const std::vector<std::string>& options, const std::vector<Input>& inputs)
{
    std::vector<std::string> args = {"--settings-dir", folder + "\\settings", "--accept"};
    args.insert(args.end(), options.begin(), options.end());
    for (size_t i = 0; i < inputs.size(); ++i) {
        args.push_back(inputs[i].path);
        args.push_back(Output(folder, i));
    }
    return RunHost(args);
}

TEST(HostJpeg, InputsAreWhatTheyWereMadeAs)
{
    std::string note;
    const std::vector<Input> inputs = ReferenceInputs(&note);
    if (inputs.empty())
        GTEST_SKIP() << note;
    for (const Input& input : inputs) {
        const std::string name = input.name.substr(6);
        // For "q92_1x1" the q is at 0 and the next underscore at 3, so two characters are taken:
        // "92". For "grey_q85" the search starts at the q, past the earlier underscore, and finds
        // none; the huge count that results is cut by substr to the end of the name: "85".
        const std::string quality = name.substr(name.find('q') + 1, name.find('_', name.find('q')) - name.find('q') - 1);
        EXPECT_EQ(input.facts.quality, std::atoi(quality.c_str())) << input.name;
        EXPECT_TRUE(input.facts.exact) << input.name;
        EXPECT_EQ(input.facts.components, name.find("grey") == 0 ? 1 : 3) << input.name;
    }
}

// In a tint the output is colour, in a black-and-white mode grey: each at
// the input's quality, and a colour output with the input's sampling.
TEST(HostJpeg, OutputsKeepTheInputsQualityAndSampling)
{
    const std::string folder = FreshFolder("keep");
    const std::vector<Input> inputs = JpegInputs(folder);
    // JpegInputs adds four files of monohost's own, so a fifth means that WIC or the reference
    // encoder supplied at least one.
    ASSERT_GE(inputs.size(), 5u);
    for (const char* mode : {"hue", "weighted"}) {
        // The weighted run is given --hue as well, and the empty error output expected below means
        // that it must pass without a message.
        const HostRun run = Filter(folder, {"--mode", mode, "--hue", "200"}, inputs);
        ASSERT_EQ(run.exitCode, 0) << mode << "\n" << run.err;
        EXPECT_EQ(run.err, "") << mode;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const Input& input = inputs[i];
            const JpegFacts output = FactsOf(Output(folder, i));
            const std::string label = std::string(mode) + ", " + input.name + " (" + Describe(input.facts) +
                                      "): " + Describe(output);
            // The quality may move by two either way: an input at 75 passes with an output from 73
            // to 77.
            EXPECT_LE(std::abs(output.quality - input.facts.quality), 2) << label;
            // An input of one component is expected to give one component in the hue mode too, not
            // only in the weighted one.
            const int greyOutput = std::string(mode) == "weighted" || input.facts.components == 1;
            EXPECT_EQ(output.components, greyOutput ? 1 : 3) << label;
            // A single component has no chroma to sample, so there is a layout to compare only for
            // colour outputs.
            if (!greyOutput) {
                EXPECT_EQ(SamplingOf(output), SamplingOf(input.facts)) << label;
            }
        }
    }
}

TEST(HostJpeg, QualityOptionOverridesTheInputsAndTheDefault)
{
    const std::string folder = FreshFolder("quality");
    std::vector<Input> inputs = JpegInputs(folder);
    const std::string png = folder + "\\picture.png";
    ASSERT_TRUE(WriteTestImage(png, GradientImage(64, 40)));
    inputs.push_back(Input{"PNG", png, JpegFacts{}});
    for (int quality : {1, 40, 100}) {
        const HostRun run = Filter(folder, {"--mode", "hue", "--quality", std::to_string(quality)}, inputs);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const JpegFacts output = FactsOf(Output(folder, i));
            const std::string label = "--quality " + std::to_string(quality) + ", " + inputs[i].name + ": " +
                                      Describe(output);
            EXPECT_LE(std::abs(output.quality - quality), 2) << label;
            // --quality replaces the quality alone; a colour JPEG input's sampling must still come
            // through unchanged.
            if (inputs[i].facts.components == 3) {
                EXPECT_EQ(SamplingOf(output), SamplingOf(inputs[i].facts)) << label;
            }
        }
    }
    // "9O" ends in the letter O, not a zero: a parser that stopped at the first character that is
    // no digit would take it as 9.
    const struct {
        const char* value;
    } refused[] = {{"0"}, {"101"}, {"ninety"}, {"9O"}, {""}, {"-5"}};
    // The loop above left an out_0.jpg, and the runs below, with a single input, would write to
    // that same name. Unless it goes first, the check that no output exists would fail on the old
    // file.
    DeleteFileA(Output(folder, 0).c_str());
    for (const auto& bad : refused) {
        const HostRun run = Filter(folder, {"--quality", bad.value}, {inputs.back()});
        EXPECT_EQ(run.exitCode, 1) << bad.value;
        EXPECT_EQ(run.err, std::string("monohost: --quality ") + bad.value + ": use a whole number from 1 to 100\n");
        EXPECT_FALSE(FileExists(Output(folder, 0))) << bad.value;
    }
}

TEST(HostJpeg, OtherInputsAtNinety)
{
    const std::string folder = FreshFolder("ninety");
    std::vector<Input> inputs;
    for (const char* extension : {".png", ".bmp", ".tif"}) {
        const std::string path = folder + "\\picture" + extension;
        ASSERT_TRUE(WriteTestImage(path, PatternImage(50, 30, 3))) << extension;
        inputs.push_back(Input{extension, path, JpegFacts{}});
    }
    for (const char* mode : {"hue", "weighted"}) {
        const HostRun run = Filter(folder, {"--mode", mode}, inputs);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const JpegFacts output = FactsOf(Output(folder, i));
            const std::string label = std::string(mode) + ", " + inputs[i].name + ": " + Describe(output);
            EXPECT_LE(std::abs(output.quality - 90), 2) << label;
            EXPECT_EQ(output.components, std::string(mode) == "weighted" ? 1 : 3) << label;
        }
    }
}

// The same colour JPEG filtered in a grey mode: plain, with an RGB profile
// (which a grey file cannot carry, so three channels), and with a grey one.
TEST(HostJpeg, GreyResultsAreOneChannelUnlessAnRgbProfileGoesWithThem)
{
    const std::string folder = FreshFolder("grey");
    const TestImage picture = GradientImage(72, 40);
    const std::string plain = OwnJpeg(picture, 85, Sampling444);
    std::vector<JpegSegment> segments = JpegSegments(plain);
    segments.resize(1);  // the JFIF header
    std::string greyProfile = TestProfile(600, 3);
    // Bytes 16 to 19 of an ICC header hold the signature of the profile's colour space. Four bytes
    // replace four, so the profile's length and the offsets in it stay valid.
    greyProfile.replace(16, 4, "GRAY");
    const auto withProfile = [&](const std::string& profile) {
        std::vector<JpegSegment> withIt = segments;
        // 0xE2 is APP2, the segment that carries ICC profiles. Its payload opens with the
        // identifier and its closing zero, 12 bytes, then chunk 1 of 1. The explicit length 14 is
        // needed because a plain literal would end at that zero.
        withIt.push_back(JpegSegment{0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + profile});
        return WithJpegSegments(plain, withIt);
    };
    const struct {
        const char* name;
        std::string file;
        int components;
        int profile;
    } cases[] = {
        {"no profile", plain, 1, 0},
        {"an RGB profile", withProfile(TestProfile(600, 2)), 3, 1},
        {"a grey profile", withProfile(greyProfile), 1, 1},
    };
    std::vector<Input> inputs;
    for (const auto& test : cases) {
        const std::string path = folder + "\\in_" + std::to_string(inputs.size()) + ".jpg";
        PutFileBytes(path, test.file);
        inputs.push_back(Input{test.name, path, FactsOf(path)});
    }
    const HostRun run = Filter(folder, {"--mode", "weighted"}, inputs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    TestImage threeChannels;
    // Case 1, the one with the RGB profile, is the three-channel yardstick for the comparison
    // below, so the order of the cases matters. Reading with three channels expands a grey file to
    // the same number of bytes.
    ASSERT_TRUE(ReadTestImage(Output(folder, 1), 3, &threeChannels));
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string output = FileText(Output(folder, i));
        const JpegFacts facts = ReadJpegFacts(output);
        EXPECT_EQ(facts.components, cases[i].components) << cases[i].name;
        // Here the quality must match exactly, without the margin of two that other tests allow.
        EXPECT_EQ(facts.quality, 85) << cases[i].name;
        const std::vector<JpegSegment> kept = JpegSegments(output);
        const int hasProfile = std::any_of(kept.begin(), kept.end(), [](const JpegSegment& segment) {
            // Other data can travel in APP2 as well, so the marker alone proves nothing. Comparing
            // 11 characters stops just short of the identifier's zero.
            return segment.marker == 0xE2 && segment.payload.compare(0, 11, "ICC_PROFILE") == 0;
        });
        EXPECT_EQ(hasProfile, cases[i].profile) << cases[i].name;
        // Within the codec's rounding, the grey file decodes as the three
        // channels of the same greys do.
        TestImage decoded;
        ASSERT_TRUE(ReadTestImage(Output(folder, i), 3, &decoded)) << cases[i].name;
        ASSERT_EQ(decoded.pixels.size(), threeChannels.pixels.size());
        int largest = 0;
        for (size_t p = 0; p < decoded.pixels.size(); ++p)
            largest = std::max(largest, std::abs(int(decoded.pixels[p]) - int(threeChannels.pixels[p])));
        EXPECT_LE(largest, 1) << cases[i].name;
    }
}

// What --verbose tells: each output's quality and chroma and where they came
// from, and once a run, whatever the jobs, what the system's encoder did
// when monohost's own had to write instead.
TEST(HostJpeg, VerboseTellsEachChoiceAndTheSystemsEncoderOnce)
{
    const std::string folder = FreshFolder("verbose");
    const TestImage picture = GradientImage(64, 32);
    std::vector<Input> inputs;
    const struct {
        int quality;
        JpegSampling sampling;
    } made[] = {{92, Sampling444}, {60, Sampling422}, {75, Sampling420}};
    for (const auto& input : made) {
        const std::string path = folder + "\\in_" + std::to_string(input.quality) + ".jpg";
        PutFileBytes(path, OwnJpeg(picture, input.quality, input.sampling));
        inputs.push_back(Input{path, path, FactsOf(path)});
    }
    const std::string png = folder + "\\in.png";
    ASSERT_TRUE(WriteTestImage(png, picture));
    inputs.push_back(Input{png, png, JpegFacts{}});
    // In the order of the inputs, the PNG last. The texts stop before what may differ between
    // systems: which encoder wrote the file, and the chroma chosen for the PNG.
    const char* expected[] = {
        "JPEG quality 92 (the input's, from its quantization tables), chroma 4:4:4 (the input's); written by ",
        "JPEG quality 60 (the input's, from its quantization tables), chroma 4:2:2 (the input's); written by ",
        "JPEG quality 75 (the input's, from its quantization tables), chroma 4:2:0 (the input's); written by ",
        "JPEG quality 90 (the default for an input that is no JPEG), chroma ",
    };
    for (const char* jobs : {"1", "4"}) {
        const HostRun run = Filter(folder, {"--mode", "hue", "--verbose", "--jobs", jobs}, inputs);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const std::string line = "  " + Output(folder, i) + ": " + expected[i];
            EXPECT_NE(run.out.find(line), std::string::npos) << "--jobs " << jobs << ": " << line << "\n" << run.out;
            // An output's line must come before the line that reports it saved, with parallel jobs
            // too.
            EXPECT_LT(run.out.find(line), run.out.find("saved " + Output(folder, i))) << jobs;
        }
        // Counts each place where the sentence occurs, searching on from one past the last find.
        size_t told = 0;
        for (size_t at = run.out.find("the system's JPEG encoder wrote"); at != std::string::npos;
             at = run.out.find("the system's JPEG encoder wrote", at + 1))
            ++told;
        // Either 0 or 1, however many outputs monohost's own encoder wrote: three such files still
        // call for a single line on the system's encoder, and none for no line at all.
        const int ownWrote = run.out.find("written by monohost's own encoder") != std::string::npos;
        EXPECT_EQ(told, size_t(ownWrote)) << "--jobs " << jobs << "\n" << run.out;
    }
    const HostRun quiet = Filter(folder, {"--mode", "hue"}, inputs);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    // The search is case-sensitive, so the .jpg in the printed paths does not count; only the
    // wording of the verbose lines would.
    EXPECT_EQ(quiet.out.find("JPEG"), std::string::npos) << quiet.out;
}

}  // namespace
