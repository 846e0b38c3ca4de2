/*
 * Checks how PerFileSettings turns into JSON text and back, and when it counts as all defaults.
 * The encoding tests compare exact bytes and then feed the output to fromJson, so writer and
 * reader are held to the same format. The rejection tests go two ways: fromJson reports a failure
 * as nullopt, while parse followed by decode throws a DecodingError whose printed text names the
 * path of the bad value. Most cases are data-driven, with a _data slot filling rows that the slot
 * of the same name then runs on one by one.
 */
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QtTest>

#include "Core/Model/PerFileSettings.h"
#include "Infrastructure/Persistence/JsonDecoding.h"
#include "support/TestSupport.h"

namespace {

PerFileSettings::FilterState state(const char* id, bool enabled, QList<std::pair<QString, float>> parameters)
{
    return {QString::fromUtf8(id), enabled, std::move(parameters)};
}

PerFileSettings sample()
{
    PerFileSettings s;
    s.rotation = 90;
    s.filters = {state("brightness", false, {{"value", 0.0f}}), state("contrast", true, {{"value", 2.5f}}),
                 state("sharpen", false, {{"amount", 0.1f}}), state("deband", true, {{"threshold", 48.7f}})};
    s.audioDelay = -0.25;
    return s;
}

} // namespace

// Lets PerFileSettings travel as a value through QTest's data columns and QFETCH. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(PerFileSettings)

class TestPerFileSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Members come in a fixed order without whitespace, and parameters keep the order of the list.
    // Numbers use a short form: 0.0f is written as 0, and 0.1f as 0.1 rather than as its value
    // widened to double, about 0.10000000149. An empty object still writes its three members, so
    // the reader can insist on them.
    void encodesCompactlyInTheFieldOrder()
    {
        QCOMPARE(sample().toJson(),
                 std::optional(QByteArray(
                     "{\"rotation\":90,\"filters\":[{\"id\":\"brightness\",\"isEnabled\":false,\"parameters\":{\"value\":0}},"
                     "{\"id\":\"contrast\",\"isEnabled\":true,\"parameters\":{\"value\":2.5}},"
                     "{\"id\":\"sharpen\",\"isEnabled\":false,\"parameters\":{\"amount\":0.1}},"
                     "{\"id\":\"deband\",\"isEnabled\":true,\"parameters\":{\"threshold\":48.7}}],\"audioDelay\":-0.25}")));
        QCOMPARE(PerFileSettings{}.toJson(), std::optional(QByteArray("{\"rotation\":0,\"filters\":[],\"audioDelay\":0}")));
    }

    void textsAreEscaped()
    {
        PerFileSettings s;
        s.filters = {state("a\"b\\c\n\x01é", true, {{"k\t", 1.0f}})};
        const auto json = s.toJson();
        QVERIFY(json);
        QVERIFY2(json->contains("\"a\\\"b\\\\c\\u000a\\u0001é\""), json->constData());
        QCOMPARE(PerFileSettings::fromJson(*json), std::optional(s));
    }

    void readsBackWhatItWrites_data()
    {
        QTest::addColumn<PerFileSettings>("settings");
        QTest::newRow("sample") << sample();
        PerFileSettings extremes;
        extremes.rotation = -9007199254740992; // -2^53, exact in a JSON number
        extremes.audioDelay = 1e300;
        // The smallest denormal and the largest finite float mark both ends of the range. One
        // third has no finite decimal form, so it comes back equal only if enough digits are
        // written.
        extremes.filters = {state("x", true, {{"min", std::numeric_limits<float>::denorm_min()},
                                              {"max", std::numeric_limits<float>::max()},
                                              {"third", 1.0f / 3.0f}})};
        QTest::newRow("extremes") << extremes;
    }
    // The text is produced before anything is sorted, so the writer sees the original order.
    // Sorting both sides by name then removes the one difference allowed: min, max, third is read
    // back as max, min, third. The filters themselves must keep their order.
    void readsBackWhatItWrites()
    {
        QFETCH(PerFileSettings, settings);
        const auto json = settings.toJson();
        QVERIFY(json);
        QVERIFY(!json->contains('\n'));
        auto back = PerFileSettings::fromJson(*json);
        QVERIFY(back);
        // The reader keeps parameters by name; compare them as a set.
        for (int i = 0; i < back->filters.size(); ++i) {
            auto& mine = back->filters[i].parameters;
            std::sort(mine.begin(), mine.end());
            std::sort(settings.filters[i].parameters.begin(), settings.filters[i].parameters.end());
        }
        QCOMPARE(*back, settings);
    }

    // JSON has no NaN or infinity, so a single such value, even deep inside one filter, makes
    // toJson give up on the whole object instead of leaving the member out. The sample is restored
    // in between so that the second check rests on the delay alone.
    void aNumberWithoutJsonFormIsNotWritten()
    {
        PerFileSettings s = sample();
        s.filters[1].parameters[0].second = std::nanf("");
        QCOMPARE(s.toJson(), std::nullopt);
        s = sample();
        s.audioDelay = std::numeric_limits<double>::infinity();
        QCOMPARE(s.toJson(), std::nullopt);
    }

    // Unknown members are skipped both at the top and inside a filter. A rotation of 180.0 passes
    // as an integer because its fraction is zero, and the parameters come back sorted by name, so
    // "other" precedes "value" although the text has them the other way round.
    void readsAnyMemberOrderAndIgnoresUnknownMembers()
    {
        const auto s = PerFileSettings::fromJson(
            "{\"audioDelay\":0.5,\"extra\":[1,2],\"filters\":[{\"parameters\":{\"value\":1.5,\"other\":2},\"isEnabled\":true,"
            "\"id\":\"contrast\",\"note\":\"x\"}],\"rotation\":180.0}");
        QVERIFY(s);
        QCOMPARE(s->rotation, 180);
        QCOMPARE(s->audioDelay, 0.5);
        QCOMPARE(s->filters.size(), 1);
        QCOMPARE(s->filters[0].id, QStringLiteral("contrast"));
        QVERIFY(s->filters[0].isEnabled);
        QCOMPARE(s->filters[0].parameters,
                 (QList<std::pair<QString, float>>{{"other", 2.0f}, {"value", 1.5f}}));
    }

    // Each row pairs a text with the exact error expected. Paths start with a dot per member and
    // use [0] for a list index; the top level has an empty path.
    void rejectsWhatDoesNotDecode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("printed");
        const QByteArray filter = "{\"id\":\"deband\",\"isEnabled\":true,\"parameters\":{\"threshold\":48}}";
        // Builds an object with rotation 0 and one valid filter, and appends the given members, so
        // that only the audio delay can be at fault.
        const auto with = [&](const char* rest) { return QByteArray("{\"rotation\":0,\"filters\":[") + filter + "]," + rest + '}'; };
        QTest::newRow("no audio delay") << QByteArray("{\"rotation\":0,\"filters\":[]}")
                                        << "keyNotFound(path: \".audioDelay\", \"no value for the key\")";
        // An explicit null is treated like an absent member, not as a value of the wrong type.
        QTest::newRow("null audio delay") << with("\"audioDelay\":null")
                                          << "keyNotFound(path: \".audioDelay\", \"no value for the key\")";
        QTest::newRow("no rotation") << QByteArray("{\"filters\":[],\"audioDelay\":0}")
                                     << "keyNotFound(path: \".rotation\", \"no value for the key\")";
        QTest::newRow("no filters") << QByteArray("{\"rotation\":0,\"audioDelay\":0}")
                                    << "keyNotFound(path: \".filters\", \"no value for the key\")";
        QTest::newRow("filters not a list") << QByteArray("{\"rotation\":0,\"filters\":{},\"audioDelay\":0}")
                                            << "typeMismatch(path: \".filters\", \"expected an array\")";
        QTest::newRow("fractional rotation") << QByteArray("{\"rotation\":90.5,\"filters\":[],\"audioDelay\":0}")
                                             << "dataCorrupted(path: \".rotation\", \"not a 64-bit integer\")";
        // 1e19 is a whole number but exceeds the largest signed 64-bit value, about 9.22e18, so it
        // fails with the same message as 90.5.
        QTest::newRow("rotation beyond 64 bits") << QByteArray("{\"rotation\":1e19,\"filters\":[],\"audioDelay\":0}")
                                                 << "dataCorrupted(path: \".rotation\", \"not a 64-bit integer\")";
        QTest::newRow("rotation as text") << QByteArray("{\"rotation\":\"90\",\"filters\":[],\"audioDelay\":0}")
                                          << "typeMismatch(path: \".rotation\", \"expected a number\")";
        QTest::newRow("switch as number")
            << QByteArray("{\"rotation\":0,\"filters\":[{\"id\":\"a\",\"isEnabled\":1,\"parameters\":{}}],\"audioDelay\":0}")
            << "typeMismatch(path: \".filters[0].isEnabled\", \"expected true or false\")";
        QTest::newRow("filter without id")
            << QByteArray("{\"rotation\":0,\"filters\":[{\"isEnabled\":true,\"parameters\":{}}],\"audioDelay\":0}")
            << "keyNotFound(path: \".filters[0].id\", \"no value for the key\")";
        QTest::newRow("value as text")
            << QByteArray("{\"rotation\":0,\"filters\":[{\"id\":\"a\",\"isEnabled\":true,\"parameters\":{\"v\":\"1\"}}],\"audioDelay\":0}")
            << "typeMismatch(path: \".filters[0].parameters.v\", \"expected a number\")";
        // The largest float is about 3.40282347e38, and values from roughly 3.40282357e38 upwards
        // round to infinity. This one lies just past that midpoint, so it tests the rounding edge,
        // while 1e39 below is far outside.
        QTest::newRow("value rounding beyond a float")
            << QByteArray("{\"rotation\":0,\"filters\":[{\"id\":\"a\",\"isEnabled\":true,\"parameters\":{\"v\":3.40282357e38}}],\"audioDelay\":0}")
            << "dataCorrupted(path: \".filters[0].parameters.v\", \"number does not fit a 32-bit float\")";
        QTest::newRow("value beyond a float")
            << QByteArray("{\"rotation\":0,\"filters\":[{\"id\":\"a\",\"isEnabled\":true,\"parameters\":{\"v\":1e39}}],\"audioDelay\":0}")
            << "dataCorrupted(path: \".filters[0].parameters.v\", \"number does not fit a 32-bit float\")";
        QTest::newRow("a list at the top") << QByteArray("[]") << "typeMismatch(path: \"\", \"expected an object\")";
    }
    // fromJson hides the reason for a failure, so the text is decoded a second time through parse
    // and decode to catch the error itself. If decode returns normally, QFAIL fails the row.
    void rejectsWhatDoesNotDecode()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, printed);
        QCOMPARE(PerFileSettings::fromJson(json), std::nullopt);
        try {
            const QJsonDocument doc = JsonReader::parse(json);
            // An array at the top is passed on as well, so that decode itself reports the missing
            // object.
            PerFileSettings::decode(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), QString());
            QFAIL("decoded");
        } catch (const DecodingError& e) {
            QCOMPARE(e.printed(), printed);
        }
    }

    // These rows check only for nullopt, not for an error text. A bare 5 is valid JSON by the
    // standard, yet it is refused here too, as is empty input.
    void textThatIsNotJsonIsRejected_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("cut off") << QByteArray("{\"rotation\":0,\"filters\":[");
        QTest::newRow("not a number") << QByteArray("{\"rotation\":0,\"filters\":[],\"audioDelay\":NaN}");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a bare number") << QByteArray("5");
    }
    void textThatIsNotJsonIsRejected()
    {
        QFETCH(QByteArray, json);
        QCOMPARE(PerFileSettings::fromJson(json), std::nullopt);
    }

    // The same object is changed from row to row, and each row stores a copy of its state at that
    // point. The contrast value stays 2.5 throughout the first rows, so switching the filter on is
    // what turns the result to false.
    void defaultsIgnoreTheValuesOfFiltersThatAreOff_data()
    {
        QTest::addColumn<PerFileSettings>("settings");
        QTest::addColumn<bool>("isDefault");
        PerFileSettings s;
        QTest::newRow("empty") << s << true;
        s.filters = {state("contrast", false, {{"value", 2.5f}})};
        QTest::newRow("a changed value, filter off") << s << true;
        // Negative zero compares equal to zero, so it must still count as the default even though
        // its bits differ.
        s.audioDelay = -0.0;
        QTest::newRow("negative zero delay") << s << true;
        s.filters[0].isEnabled = true;
        QTest::newRow("a filter on") << s << false;
        s = PerFileSettings{};
        s.rotation = 90;
        QTest::newRow("rotated") << s << false;
        s = PerFileSettings{};
        // A small delay is enough to leave the defaults: 0.001 is not rounded away by a tolerance.
        s.audioDelay = 0.001;
        QTest::newRow("delayed") << s << false;
    }
    void defaultsIgnoreTheValuesOfFiltersThatAreOff()
    {
        QFETCH(PerFileSettings, settings);
        QFETCH(bool, isDefault);
        QCOMPARE(settings.isAllDefaults(), isDefault);
    }
};

TAVREL_TEST_MAIN(TestPerFileSettings, QCoreApplication)
#include "tst_PerFileSettings.moc"
