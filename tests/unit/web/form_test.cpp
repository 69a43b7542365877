#include "web/form.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "core/image_check.h"

namespace pennrix::web {
namespace {

using core::is_accepted_image;
using core::is_accepted_image_file;

// One row of the field table. The error text decides how the row is checked: if it is empty the
// cleaned value is compared, otherwise just the first message, so cleaned has no effect in an
// error row.
struct FieldCase {
    std::string what;
    Field field;
    std::optional<std::string> input;  // none: the field was not sent
    std::string cleaned;               // printed cleaned value, "" when there is an error
    std::string error;                 // the first message, "" when valid
};

// The prefix keeps the kind visible: an Integer field that wrongly gave back text would print
// text:42 and fail against int:42. A new alternative of FieldValue should get its own overload
// here, since an implicit conversion could otherwise print it as another kind.
std::string printed(const FieldValue& value) {
    struct Printer {
        std::string operator()(std::monostate) const { return "<none>"; }
        std::string operator()(const std::string& text) const { return "text:" + text; }
        std::string operator()(const core::Decimal& number) const { return "dec:" + number.str(); }
        std::string operator()(std::int64_t number) const {
            return "int:" + std::to_string(number);
        }
        std::string operator()(const core::Date& date) const { return "date:" + date.iso(); }
        std::string operator()(bool ticked) const { return ticked ? "true" : "false"; }
        // Without this overload the pointer could convert to bool and print as true. The pointer
        // is not followed, so this shows that an upload was handed on, not which one.
        std::string operator()(const UploadedFile*) const { return "file"; }
    };
    return std::visit(Printer{}, value);
}

// The limit counts characters, not UTF-8 bytes: Müller has 6 characters but 7 bytes, so it passes
// with a limit of 6 and fails with 5, where the message reports 6 characters.
Field text_field(std::size_t limit) {
    return Field(FieldKind::Text, "t", "T").max_length(limit);
}
// Four digits in all with two after the comma leave two before it. So 12345 fails on the total,
// 2,555 on its three places, and 123,5 on its three whole digits although its total of four is
// allowed. Both bounds are inclusive.
Field grade_field() {
    return Field(FieldKind::Decimal, "d", "D").digits(4, 2).min(core::Decimal(1)).max(5);
}

// Rows that break several rules fix the order of the checks as well, because just the first
// message is compared: 12345 is also above the maximum of 5, yet the complaint about its digits
// has to come first.
TEST(FormFields, CleanInputOrGiveGermanMessages) {
    // The field compares input with the first member of a pair, the value that is sent; the second
    // is the label. Choice input is not stripped, so 2 with a leading space is refused and quoted
    // in the message with its space.
    const std::vector<Choice> terms = {{"1", "1. Halbjahr"}, {"2", "2. Halbjahr"}};
    // Rows are independent and can be added in any order. Input with a zero byte needs a
    // std::string with an explicit length, as in the nul row, because a plain literal would end at
    // that byte. The long e-mail row has 250 letters plus the 5 characters of @x.at, which makes
    // 255, one more than allowed.
    const FieldCase cases[] = {
        // text
        {"text stripped", text_field(10), "  Anna  ", "text:Anna", ""},
        {"text kept as typed", text_field(10).keep_whitespace(), " a ", "text: a ", ""},
        {"text missing", text_field(10), std::nullopt, "",
         "Dieses Feld ist zwingend erforderlich."},
        {"text blank", text_field(10), "   ", "", "Dieses Feld ist zwingend erforderlich."},
        {"optional text blank", text_field(10).optional(), "", "text:", ""},
        {"text at limit counts characters", text_field(6), "Müller", "text:Müller", ""},
        {"text too long", text_field(5), "Müller", "",
         "Bitte höchstens 5 Zeichen eingeben (eingegeben: 6 Zeichen)."},
        {"text with nul", text_field(10), std::string("a\0b", 3), "",
         "Nullzeichen sind nicht erlaubt."},
        {"long text", Field(FieldKind::LongText, "l", "L"), "Zeile 1\nZeile 2",
         "text:Zeile 1\nZeile 2", ""},
        // decimal
        {"decimal comma", grade_field(), "2,5", "dec:2.50", ""},
        {"decimal point", grade_field(), "1.75", "dec:1.75", ""},
        {"decimal missing", grade_field(), "", "", "Dieses Feld ist zwingend erforderlich."},
        {"decimal optional", grade_field().optional(), " ", "<none>", ""},
        {"decimal word", grade_field(), "zwei", "", "Bitte eine gültige Zahl eingeben."},
        {"decimal exponent", grade_field(), "1e0", "", "Bitte eine gültige Zahl eingeben."},
        {"decimal thousands", grade_field(), "1.000,5", "", "Bitte eine gültige Zahl eingeben."},
        {"decimal places", grade_field(), "2,555", "",
         "Bitte nicht mehr als 2 Nachkommastellen eingeben."},
        {"decimal digits", grade_field(), "12345", "",
         "Bitte nicht mehr als 4 Ziffern insgesamt eingeben."},
        {"decimal whole digits", grade_field(), "123,5", "",
         "Bitte nicht mehr als 2 Ziffern vor dem Komma eingeben."},
        {"decimal below", grade_field(), "0,99", "", "Dieser Wert muss größer oder gleich 1 sein."},
        {"decimal above", grade_field(), "5,01", "",
         "Dieser Wert muss kleiner oder gleich 5 sein."},
        {"decimal bounds inclusive", grade_field(), "5", "dec:5.00", ""},
        {"decimal german limit",
         Field(FieldKind::Decimal, "w", "W").digits(5, 2).min(*core::Decimal::parse("0.5")), "0,25",
         "", "Dieser Wert muss größer oder gleich 0,5 sein."},
        // whole numbers
        {"integer", Field(FieldKind::Integer, "i", "I"), " 42 ", "int:42", ""},
        {"integer negative", Field(FieldKind::Integer, "i", "I"), "-7", "int:-7", ""},
        {"integer with places", Field(FieldKind::Integer, "i", "I"), "4,0", "",
         "Bitte eine ganze Zahl eingeben."},
        {"integer overflow", Field(FieldKind::Integer, "i", "I"), "99999999999999999999", "",
         "Bitte eine ganze Zahl eingeben."},
        {"integer max", Field(FieldKind::Integer, "i", "I").max(32767), "32768", "",
         "Dieser Wert muss kleiner oder gleich 32767 sein."},
        // dates
        {"iso date", Field(FieldKind::Date, "a", "A"), "2026-06-01", "date:2026-06-01", ""},
        {"german date", Field(FieldKind::Date, "a", "A"), "1.6.2026", "date:2026-06-01", ""},
        {"impossible date", Field(FieldKind::Date, "a", "A"), "31.02.2026", "",
         "Bitte ein gültiges Datum eingeben."},
        {"date text", Field(FieldKind::Date, "a", "A"), "morgen", "",
         "Bitte ein gültiges Datum eingeben."},
        // choices
        {"choice", Field(FieldKind::Choice, "h", "H").choices(terms), "2", "text:2", ""},
        {"choice unknown", Field(FieldKind::Choice, "h", "H").choices(terms), "3", "",
         "Bitte eine gültige Auswahl treffen. „3“ steht nicht zur Auswahl."},
        {"choice padded", Field(FieldKind::Choice, "h", "H").choices(terms), " 2", "",
         "Bitte eine gültige Auswahl treffen. „ 2“ steht nicht zur Auswahl."},
        {"choice missing", Field(FieldKind::Choice, "h", "H").choices(terms), std::nullopt, "",
         "Dieses Feld ist zwingend erforderlich."},
        // booleans
        {"box ticked", Field(FieldKind::Boolean, "b", "B"), "on", "true", ""},
        {"box not sent", Field(FieldKind::Boolean, "b", "B"), std::nullopt, "false", ""},
        {"box false", Field(FieldKind::Boolean, "b", "B"), "false", "false", ""},
        {"box must be ticked", Field(FieldKind::Boolean, "b", "B").require(), std::nullopt, "",
         "Dieses Feld ist zwingend erforderlich."},
        // e-mail
        {"email", Field(FieldKind::Email, "e", "E"), " lehrerin@schule.at ",
         "text:lehrerin@schule.at", ""},
        {"email without domain dot", Field(FieldKind::Email, "e", "E"), "a@localhost", "",
         "Bitte eine gültige E-Mail-Adresse eingeben."},
        {"email without at", Field(FieldKind::Email, "e", "E"), "schule.at", "",
         "Bitte eine gültige E-Mail-Adresse eingeben."},
        {"email double dot", Field(FieldKind::Email, "e", "E"), "a..b@schule.at", "",
         "Bitte eine gültige E-Mail-Adresse eingeben."},
        {"email too long", Field(FieldKind::Email, "e", "E"), std::string(250, 'a') + "@x.at", "",
         "Bitte höchstens 254 Zeichen eingeben (eingegeben: 255 Zeichen)."},
    };
    for (const auto& c : cases) {
        // No row deals with uploads, so the third argument is null; the image tests further down
        // pass a file there instead.
        CleanResult result = clean_field(c.field, c.input, nullptr);
        if (c.error.empty()) {
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty list when the row passes.
            EXPECT_TRUE(result.errors.empty()) << c.what << ": " << result.errors.front();
            EXPECT_EQ(printed(result.value), c.cleaned) << c.what;
        } else {
            // This has to be an ASSERT: front() on an empty list below would be undefined. A
            // failure here ends the whole test, so the rows after it are not run.
            ASSERT_FALSE(result.errors.empty()) << c.what;
            EXPECT_EQ(result.errors.front(), c.error) << c.what;
        }
    }
}

// Callback for the stb writers, which may deliver one picture in several calls. It therefore
// appends to the string behind context instead of assigning, and the caller must start with an
// empty string.
void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

// Gives a 4 by 4 RGB picture of 48 bytes before encoding, varied enough not to be a single colour.
// The output depends on nothing but the flag.
std::string encoded_picture(bool png) {
    unsigned char pixels[4 * 4 * 3];
    // The cast wraps values above 255, which is well defined for unsigned char: the last index 47
    // gives 329 and is stored as 73.
    for (std::size_t i = 0; i < sizeof pixels; ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    std::string bytes;
    if (png) {
        // The last argument is the length of a row in bytes, 4 pixels of 3 channels, so 12. The
        // JPEG writer below takes a quality in that place and assumes rows without gaps.
        stbi_write_png_to_func(append_bytes, &bytes, 4, 4, 3, pixels, 4 * 3);
    } else {
        stbi_write_jpg_to_func(append_bytes, &bytes, 4, 4, 3, pixels, 90);
    }
    return bytes;
}

// The refused inputs go from no picture at all to nearly one. Half a JPEG and a JPEG start
// followed by text both begin correctly, so looking at the first bytes is not enough to pass this
// test; the data has to decode.
TEST(ImageCheck, AcceptsDecodableJpegAndPngOnly) {
    std::string png = encoded_picture(true);
    std::string jpeg = encoded_picture(false);
    EXPECT_TRUE(is_accepted_image(png));
    EXPECT_TRUE(is_accepted_image(jpeg));
    EXPECT_FALSE(is_accepted_image(""));
    EXPECT_FALSE(is_accepted_image("Name;Vorname\nMüller;Anna\n"));
    EXPECT_FALSE(is_accepted_image("GIF89a\x01\x00\x01\x00"));
    EXPECT_FALSE(is_accepted_image(jpeg.substr(0, jpeg.size() / 2)));
    EXPECT_FALSE(is_accepted_image(std::string("\xFF\xD8\xFF\xE0", 4) + "kein Bild"));
    // The signature takes 8 bytes and the IHDR chunk 25, so 40 bytes keep a complete header with
    // the dimensions and break off inside the next chunk.
    EXPECT_FALSE(is_accepted_image(png.substr(0, 40)));
}

// PNG stores its numbers with the highest byte first, whatever the machine uses. A width of 300 is
// 0x12C and becomes the bytes 00 00 01 2C. The shift must be signed, because the loop ends when it
// drops to -8.
void append_big_endian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Writes length, type, data and checksum in the order PNG demands. The length counts the data
// alone, while the CRC covers type and data but not the length, hence the separate string for the
// checksum.
void append_chunk(std::string& png, std::string_view type, const std::string& data) {
    append_big_endian(png, static_cast<std::uint32_t>(data.size()));
    png.append(type);
    png += data;
    const std::string checked = std::string(type) + data;
    append_big_endian(
        png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(checked.data()),
                                              static_cast<uInt>(checked.size()))));
}

// A complete, valid grey PNG of the given size whose pixels are all black; large pictures stay
// small on disk because the rows compress to almost nothing.
std::string black_png(std::uint32_t width, std::uint32_t height) {
    // IHDR data is exactly 13 bytes: two sides of 4 bytes each and the 5 settings below. The
    // explicit count of 5 there keeps the zero bytes, which would otherwise end the literal.
    std::string header;
    append_big_endian(header, width);
    append_big_endian(header, height);
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bit grey, no interlace
    // Zero serves twice, as the filter type that leaves a row unchanged and as a black pixel. For
    // 300 by 200 this makes 301 * 200 = 60200 bytes; for 7000 by 6000 it is about 42 MB in memory.
    std::string raw(static_cast<std::size_t>(width + 1) * height, '\0');  // filter byte per row
    // compressBound() gives the worst case, and compress2() needs that room up front. It then
    // overwrites packed_size with the real length.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 1);
    // Without this cut the unused rest of the buffer would go into the IDAT chunk and be counted
    // in its length and checksum.
    packed.resize(packed_size);
    std::string png = "\x89PNG\r\n\x1A\n";
    // The order is fixed by the format: IHDR comes first and IEND, which has no data, comes last.
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", "");
    return png;
}

TEST(ImageCheck, RefusesPicturesAboveThePixelLimitBeforeDecoding) {
    // Each side is allowed, the area is not: 42 megapixels that would decode without fault.
    const std::string too_large = black_png(7000, 6000);
    const std::string fitting = black_png(300, 200);
    EXPECT_FALSE(is_accepted_image(too_large));
    EXPECT_TRUE(is_accepted_image(fitting));
    // A small picture padded behind its end decodes, but is far above any photo's size.
    const std::string padded = fitting + std::string(core::MAX_IMAGE_BYTES, '\0');
    EXPECT_FALSE(is_accepted_image(padded));

    const auto folder = std::filesystem::temp_directory_path() / "pennrix-image-check-test";
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    EXPECT_FALSE(is_accepted_image_file(write("large.png", too_large)));
    EXPECT_TRUE(is_accepted_image_file(write("fitting.png", fitting)));
    EXPECT_FALSE(is_accepted_image_file(write("padded.png", padded)));
    EXPECT_TRUE(is_accepted_image_file(write("photo.jpg", encoded_picture(false))));
    EXPECT_FALSE(is_accepted_image_file(write("page.png", "<html>kein Bild</html>")));
    EXPECT_FALSE(is_accepted_image_file(folder / "missing.png"));
    std::filesystem::remove_all(folder);
}

TEST(FormImages, CheckTheUploadOfTheirField) {
    auto upload = [](std::string name, std::string content) {
        UploadedFile file;
        file.field_name = "foto";
        file.file_name = std::move(name);
        file.size = content.size();
        file.content = std::move(content);
        return file;
    };
    Field photo(FieldKind::Image, "foto", "Foto");
    UploadedFile good = upload("mia.png", encoded_picture(true));
    UploadedFile text = upload("mia.jpg", "kein Bild");
    UploadedFile empty = upload("leer.jpg", "");
    UploadedFile none = upload("", "");
    UploadedFile padded =
        upload("gross.png", encoded_picture(true) + std::string(core::MAX_IMAGE_BYTES, '\0'));
    EXPECT_EQ(printed(clean_field(photo, std::nullopt, &good).value), "file");
    EXPECT_EQ(clean_field(photo, std::nullopt, &padded).errors.at(0),
              "Das Bild ist zu groß (höchstens 10 MB).");
    EXPECT_EQ(clean_field(photo, std::nullopt, &text).errors.at(0),
              "Bitte ein gültiges Bild hochladen (JPEG oder PNG). Die Datei ist kein Bild oder "
              "ist beschädigt.");
    EXPECT_EQ(clean_field(photo, std::nullopt, &empty).errors.at(0),
              "Die hochgeladene Datei ist leer.");
    EXPECT_EQ(clean_field(photo, std::nullopt, &none).errors.at(0),
              "Dieses Feld ist zwingend erforderlich.");
    EXPECT_TRUE(clean_field(Field(photo).optional(), std::nullopt, &none).errors.empty());
    // A plain file field takes any bytes, but no empty file either.
    Field list(FieldKind::File, "liste", "Liste");
    EXPECT_EQ(printed(clean_field(list, std::nullopt, &text).value), "file");
    EXPECT_EQ(clean_field(list, std::nullopt, &empty).errors.at(0),
              "Die hochgeladene Datei ist leer.");
}

TEST(FormImages, AFieldOfSeveralFilesChecksEachAndNamesTheFaultyOnes) {
    auto upload = [](std::string name, std::string content) {
        UploadedFile file;
        file.field_name = "fotos";
        file.file_name = std::move(name);
        file.size = content.size();
        file.content = std::move(content);
        return file;
    };
    // Builds a fresh form for each case, so errors and uploads of one bind() cannot leak into the
    // next. multiple() works on the field stored in the form, which add_image() returns by
    // reference.
    auto photos_form = [] {
        Form form;
        form.add_image("fotos", "Fotos").multiple();
        return form;
    };
    const std::vector<UploadedFile> good = {upload("a.png", encoded_picture(true)),
                                            upload("b.jpg", encoded_picture(false))};
    Form valid = photos_form();
    valid.bind(FormData{}, good);
    ASSERT_TRUE(valid.is_valid());
    // Compares addresses, not contents: the form must hand out the caller's own objects in upload
    // order. So the vector has to stay alive and unmoved while the form is used.
    EXPECT_EQ(valid.uploads("fotos"), (std::vector<const UploadedFile*>{&good[0], &good[1]}));

    std::vector<UploadedFile> mixed = good;
    mixed.push_back(upload("leer.jpg", ""));
    mixed.push_back(upload("text.jpg", "kein Bild"));
    Form invalid = photos_form();
    // Bound after the last push_back, since growing the vector could move the files and leave the
    // form with dangling pointers.
    invalid.bind(FormData{}, mixed);
    EXPECT_FALSE(invalid.is_valid());
    // Four files give two errors: the good ones add none, and the faulty ones are reported in
    // upload order, each with its file name in front.
    ASSERT_EQ(invalid.errors("fotos").size(), 2u);
    EXPECT_EQ(invalid.errors("fotos")[0], "„leer.jpg“: Die hochgeladene Datei ist leer.");
    EXPECT_TRUE(invalid.errors("fotos")[1].starts_with("„text.jpg“: Bitte ein gültiges Bild"));

    Form nothing = photos_form();
    nothing.bind(FormData{}, {});
    EXPECT_FALSE(nothing.is_valid());
    EXPECT_EQ(nothing.errors("fotos").at(0), "Dieses Feld ist zwingend erforderlich.");
    EXPECT_NE(nothing.render("t").find(" multiple"), std::string::npos);
}

// Shared by the form tests. It covers a required text, an optional decimal with 5 digits and 2
// places, a choice, and a box that is ticked at first. A prefix s turns the sent name last_name
// into s-last_name, while the accessors still take the plain name.
Form student_form(std::string prefix = {}) {
    Form form(std::move(prefix));
    form.add_text("last_name", "Nachname", 20);
    form.add_decimal("points", "Punkte", 5, 2).optional();
    form.add_choice("term", "Halbjahr", {{"1", "1. Halbjahr"}, {"2", "2. Halbjahr"}});
    form.add_boolean("active", "Aktiv").initial("1");
    return form;
}

TEST(Forms, BindValidateAndKeepEnteredValues) {
    // An unbound form is neither valid nor faulty: there is nothing to accept, but a first page
    // view must not show errors.
    Form unbound = student_form();
    EXPECT_FALSE(unbound.is_valid());
    EXPECT_FALSE(unbound.has_errors());

    FormData data;
    data.add("s-last_name", "\"><script>alert(1)</script>");
    data.add("s-points", "12,345");
    data.add("s-term", "2");
    data.add("last_name", "not mine");  // belongs to an unprefixed form
    Form form = student_form("s");
    form.bind(data);
    EXPECT_FALSE(form.is_valid());
    // The text is 27 characters long: 2 for the quote and bracket, 8 for the opening tag, 8 for
    // the call and 9 for the closing tag. Had the unprefixed value been taken, its 8 characters
    // would have passed.
    EXPECT_EQ(form.errors("last_name").at(0),
              "Bitte höchstens 20 Zeichen eingeben (eingegeben: 27 Zeichen).");
    EXPECT_EQ(form.errors("points").at(0), "Bitte nicht mehr als 2 Nachkommastellen eingeben.");
    EXPECT_TRUE(form.errors("term").empty());
    EXPECT_FALSE(form.boolean("active"));  // a bound form without the box is unticked

    // Rendering shows what was typed, not what was cleaned: the refused 12,345 returns with its
    // comma so that it can be corrected, and text beyond the limit is neither cut nor dropped.
    std::string html = form.render("TOKEN");
    EXPECT_NE(html.find(R"(<input type="hidden" name="csrf_token" value="TOKEN">)"),
              std::string::npos);
    EXPECT_NE(html.find("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""),
              std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find(R"(name="s-points" id="id_s-points" value="12,345")"), std::string::npos);
    EXPECT_NE(html.find(R"(<option value="2" selected>2. Halbjahr</option>)"), std::string::npos);
    EXPECT_NE(html.find("Bitte nicht mehr als 2 Nachkommastellen eingeben."), std::string::npos);
    // The initial value applies just as long as nothing is bound. The bound form stays unticked
    // because no box was sent; the unbound one in the next line shows the tick.
    EXPECT_EQ(html.find(" checked"), std::string::npos);
    EXPECT_NE(unbound.render("T").find(" checked"), std::string::npos);
}

// One upload field is enough to change the encoding of the whole form, whether it was added with
// add_file() or add_image().
TEST(Forms, AreSentAsMultipartExactlyWhenTheyUpload) {
    EXPECT_FALSE(student_form().is_multipart());
    Form list = student_form();
    list.add_file("liste", "Schülerliste");
    EXPECT_TRUE(list.is_multipart());
    Form photo = student_form();
    photo.add_image("foto", "Foto");
    EXPECT_TRUE(photo.is_multipart());
}

TEST(Forms, GiveCleanedValuesAndFormWideErrors) {
    FormData data;
    data.add("last_name", " Müller ");
    data.add("points", "7,5");
    data.add("term", "1");
    data.add("active", "on");
    Form form = student_form();
    form.bind(data);
    ASSERT_TRUE(form.is_valid());
    EXPECT_EQ(form.text("last_name"), "Müller");
    // The value is normalised to the field's two places and printed with a point, although it was
    // entered as 7,5.
    EXPECT_EQ(form.decimal("points")->str(), "7.50");
    EXPECT_EQ(form.text("term"), "1");
    EXPECT_TRUE(form.boolean("active"));

    // An empty field name files the error under the form as a whole. It can be added after
    // validation has succeeded, as a caller needs for a duplicate found later, and it turns
    // is_valid() back to false.
    form.add_error("", unique_together_message("Schüler", {"Klasse", "Nachname", "Vorname"}));
    EXPECT_FALSE(form.is_valid());
    EXPECT_EQ(form.form_errors().at(0),
              "Schüler mit diesen Werten für Klasse, Nachname und Vorname existiert bereits.");
    EXPECT_NE(form.render("T").find("errorlist nonfield"), std::string::npos);
}

}  // namespace
}  // namespace pennrix::web
