// What a screen reader's questions about the output area cost on a long output: the real
// main window makes the output of a generated file (Bench::MakeOutput), and then the
// output area's accessible text is asked for the unit at offsets spread over the whole
// text, the caret's included. Prints the median and the slowest answer of each kind.
//
//   bench_accessible [LINES [QUERIES]]      (1,000,000 lines, 2,000 queries of each kind)
//   bench_accessible thai-letter|thai-prose [LENGTH [QUERIES]]
//                                           (one line of LENGTH characters, 1,000,000: one
//                                           Thai letter repeated, or Thai prose)
#include "BenchSupport.h"
#include "TestSupport.h"

#include "Controls.h"
#include "TextArea.h"
#include "Window1.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// One line of Thai: one letter repeated, or words of syllables (marks above and below,
// vowels written first) in phrases between blanks, as Thai is written.
bool WriteThai(const QString& path, int length, bool prose)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString line;
    line.reserve(length + 16);
    std::mt19937 rng(3);
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    while (line.size() < length) {
        if (!prose) {
            line += QChar(0x0E01);
            continue;
        }
        for (int words = 2 + pick(5); words > 0; --words) {
            for (int syllables = 1 + pick(3); syllables > 0; --syllables) {
                if (pick(4) == 0)
                    line += QChar(0x0E40 + pick(5));  // a vowel written before its consonant
                line += QChar(0x0E01 + pick(0x2E));
                if (pick(3) == 0)
                    line += QChar(pick(2) ? 0x0E34 + pick(4) : 0x0E31);  // above
                if (pick(3) == 0)
                    line += QChar(0x0E48 + pick(4));  // tone mark
                if (pick(4) == 0)
                    line += QChar(pick(2) ? 0x0E32 : 0x0E33);
            }
        }
        line += pick(20) == 0 ? QStringLiteral("\u0E2F ") : QStringLiteral(" ");
    }
    line.truncate(length);
    line += u'\n';
    const QByteArray bytes = line.toUtf8();
    return f.write(bytes) == bytes.size() && f.flush();
}

struct Timing {
    double medianUs = 0, slowestUs = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc > 1 && argv[1][0] && !std::isdigit(uchar(argv[1][0])) ? argv[1] : "";
    const int shift = mode.isEmpty() ? 0 : 1;
    const int count = argc > 1 + shift ? std::atoi(argv[1 + shift]) : 1000000;
    const int queries = argc > 2 + shift ? std::atoi(argv[2 + shift]) : 2000;
    const int lines = mode.isEmpty() ? count : 1;
    QTemporaryDir home;
    TestSupport::PrepareHeadless(home);
    QApplication qapp(argc, argv);
    const QString input = home.path() + "/lines.txt";
    const bool written = mode.isEmpty()          ? Bench::WriteLines(input, count)
                         : mode == "thai-letter" ? WriteThai(input, count, false)
                         : mode == "thai-prose"  ? WriteThai(input, count, true)
                                                 : false;
    if (count <= 0 || queries <= 0 || !written) {
        std::fprintf(stderr, "usage: %s [LINES [QUERIES]] | %s thai-letter|thai-prose [LENGTH [QUERIES]]\n", argv[0],
                     argv[0]);
        return 2;
    }

    class Window1* w = Bench::StartProgram();
    if (!w)
        return 1;
    if (!Bench::MakeOutput(w, input, lines))
        return 1;

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w->OutputArea1()._Editor());
    QAccessibleTextInterface* text = a ? a->textInterface() : nullptr;
    const int length = text ? text->characterCount() : 0;
    if (length < count) {
        std::fprintf(stderr, "the output area holds %d characters\n", length);
        TestSupport::StopProgram();
        return 1;
    }

    // Offsets anywhere in the text, the end and the caret (-1) among them.
    std::mt19937 rng(7);
    std::vector<int> offsets{0, length, -1, length / 2};
    while (int(offsets.size()) < queries)
        offsets.push_back(int(rng() % unsigned(length + 1)));

    const auto time = [&](QAccessible::TextBoundaryType type) {
        std::vector<double> us;
        us.reserve(offsets.size());
        qsizetype checksum = 0;
        for (int o : offsets) {
            int start = 0, end = 0;
            QElapsedTimer t;
            t.start();
            checksum += text->textAtOffset(o, type, &start, &end).size();
            us.push_back(t.nsecsElapsed() / 1000.0);
            if (start < 0 || end < start || end > length) {
                std::fprintf(stderr, "offset %d: [%d, %d)\n", o, start, end);
                std::exit(1);
            }
        }
        Q_UNUSED(checksum);
        std::sort(us.begin(), us.end());
        return Timing{us[us.size() / 2], us.back()};
    };
    const Timing word = time(QAccessible::WordBoundary);
    const Timing line = time(QAccessible::LineBoundary);
    const Timing character = time(QAccessible::CharBoundary);
    const Timing sentence = time(QAccessible::SentenceBoundary);

    std::printf("RESULT text=%s lines=%d characters=%d queries=%d word_median_us=%.1f word_max_us=%.1f"
                " line_median_us=%.1f line_max_us=%.1f char_median_us=%.1f char_max_us=%.1f"
                " sentence_median_us=%.1f sentence_max_us=%.1f\n",
                mode.isEmpty() ? "lines" : mode.constData(), lines, length, int(offsets.size()), word.medianUs, word.slowestUs, line.medianUs, line.slowestUs,
                character.medianUs, character.slowestUs, sentence.medianUs, sentence.slowestUs);
    std::fflush(stdout);
    TestSupport::StopProgram();
    return 0;
}
