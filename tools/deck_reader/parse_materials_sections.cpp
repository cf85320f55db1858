// The parser's handlers of materials, sections and orientations.
#include "deck_reader/parser.h"

namespace deck::parsing {

void Parser::MaterialBlock(const Block& b)
{
    std::string name = b.Required("NAME");
    CheckName(b.where, name, "material name");
    WarnLongName(b.where, "material", name, "material");
    if (deck_.materialByName.count(Upper(name)))
        throw DeckError(b.where, "material" + Named(b.where, name) + " is defined twice");
    material_ = static_cast<int>(deck_.materials.size());
    deck_.materialByName[Upper(name)] = material_;
    Material material;
    material.name = name;
    deck_.materials.push_back(material);
}

Material& Parser::CurrentMaterial(const Block& b)
{
    if (material_ < 0)
        throw DeckError(b.where, "*" + b.keyword + " must follow *MATERIAL");
    return deck_.materials[material_];
}

// The rows of a material option: each row holds `count` values and an
// optional temperature, written eight numbers a line, so that a row
// spans the same number of lines every time.
std::vector<Card> Parser::OptionRows(const Block& b, size_t count)
{
    if (b.cards.empty())
        throw DeckError(b.where, "*" + b.keyword + " needs a data line");
    size_t linesPerRow = (count + 1 + 7) / 8;
    std::vector<Card> rows;
    for (size_t c = 0; c < b.cards.size(); c += linesPerRow)
    {
        Card row{b.cards[c].where, {}};
        for (size_t l = c; l < c + linesPerRow && l < b.cards.size(); ++l)
            row.fields.insert(row.fields.end(), b.cards[l].fields.begin(), b.cards[l].fields.end());
        while (row.fields.size() > count + 1 && row.fields.back().empty())
            row.fields.pop_back();
        if (row.fields.size() > count + 1)
        {
            Warn(row.where, "*" + b.keyword + " reads " + std::to_string(count) +
                                " values and a temperature a row; the fields after them are not read");
            row.fields.resize(count + 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The material's words from rows of an option: one word per column, a
// constant when the column does not change over the rows (a single row
// is constant whatever its temperature), else a table over temperature.
void Parser::AddWords(const Block& b, Material& material, const std::vector<Card>& rows,
                      const std::vector<std::pair<int32_t, const char*>>& columns)
{
    const size_t count = columns.size();
    std::vector<double> temperatures;
    if (rows.size() > 1)
        for (const Card& row : rows)
        {
            if (row.fields.size() <= count || row.fields[count].empty())
                throw DeckError(row.where, "*" + b.keyword +
                                               " with more than one row needs a temperature in each");
            double t = ToReal(row.where, row.fields[count], "temperature");
            if (!temperatures.empty() && t <= temperatures.back())
                throw DeckError(row.where, "*" + b.keyword + " temperatures must rise");
            temperatures.push_back(t);
        }
    for (size_t c = 0; c < count; ++c)
    {
        MaterialWord word;
        word.id = columns[c].first;
        word.name = columns[c].second;
        for (const Card& row : rows)
        {
            word.values.push_back(c < row.fields.size() && !row.fields[c].empty()
                                      ? ToReal(row.where, row.fields[c], word.name)
                                      : 0.0);
            WarnImplausible(row.where, b, material, word.id, word.values.back());
        }
        bool constant = true;
        for (double value : word.values)
            constant = constant && value == word.values[0];
        if (constant)
            word.values.resize(1);
        else
            word.temperatures = temperatures;
        std::erase_if(material.words, [&](const MaterialWord& w) { return w.id == word.id; });
        material.words.push_back(std::move(word));
    }
}

// Values that no material has are taken as the deck gives them, and
// named once per kind: a negative modulus or density, an isotropic
// Poisson ratio outside (-1, 0.5).
void Parser::WarnImplausible(const Location& where, const Block& b, const Material& material, int32_t word,
                             double value)
{
    const bool modulus = (word >= kWordYoungsModulus && word < kWordPoissonRatio) ||
                         (word >= kWordShearModulus && word < kWordShearModulus + 3);
    if (modulus && value < 0)
        Warn(where, "*" + b.keyword + ": a negative modulus is taken as it is");
    else if (word == kWordDensity && value < 0)
        Warn(where, "*" + b.keyword + ": a negative density is taken as it is");
    else if (word == kWordPoissonRatio && material.category == kIsotropic && !(value > -1 && value < 0.5))
        Warn(where, "*" + b.keyword + ": a Poisson ratio outside (-1, 0.5) is taken as it is");
}

void Parser::Elastic(const Block& b)
{
    using Columns = std::vector<std::pair<int32_t, const char*>>;
    static const Columns kIsotropicColumns = {{kWordYoungsModulus, "Elastic Modulus"},
                                              {kWordPoissonRatio, "Poisson Ratio"}};
    // E1 E2 E3 nu12 nu13 nu23 G12 G13 G23; the database keeps nu13 apart
    // from nu31 and orders the shear terms 12, 23, 31.
    static const Columns kEngineeringColumns = {
        {2, "E1"}, {3, "E2"}, {4, "E3"}, {5, "nu12"}, {kWordPoissonRatio13, "nu13"},
        {6, "nu23"}, {8, "G12"}, {10, "G13"}, {9, "G23"}};
    // E1 E2 nu12 G12 G13 G23 of a ply in plane stress.
    static const Columns kLaminaColumns = {{2, "E1"}, {3, "E2"}, {5, "nu12"},
                                           {8, "G12"}, {10, "G13"}, {9, "G23"}};
    Material& material = CurrentMaterial(b);
    std::string type = b.OptionalWord("TYPE", "ISOTROPIC");
    const Columns* columns = nullptr;
    Columns stiffness;
    if (type == "ISOTROPIC" || type == "ISO")
    {
        columns = &kIsotropicColumns;
        material.category = kIsotropic;
    }
    else if (type == "LAMINA")
    {
        columns = &kLaminaColumns;
        material.category = kLamina;
    }
    else if (type == "ENGINEERINGCONSTANTS")
    {
        columns = &kEngineeringColumns;
        material.category = kOrthotropic;
    }
    else if (type == "ORTHOTROPIC" || type == "ORTHO")
    {
        static const char* const kTerms[] = {"D1111", "D1122", "D2222", "D1133", "D2233",
                                             "D3333", "D1212", "D1313", "D2323"};
        for (const char* term : kTerms)
            stiffness.push_back({StiffnessWord(term), term});
        columns = &stiffness;
        material.category = kOrthotropic;
    }
    else if (type == "ANISOTROPIC" || type == "ANISO")
    {
        static const char* const kTerms[] = {
            "D1111", "D1122", "D2222", "D1133", "D2233", "D3333", "D1112",
            "D2212", "D3312", "D1212", "D1113", "D2213", "D3313", "D1213",
            "D1313", "D1123", "D2223", "D3323", "D1223", "D1323", "D2323"};
        for (const char* term : kTerms)
            stiffness.push_back({StiffnessWord(term), term});
        columns = &stiffness;
        material.category = kAnisotropic;
    }
    else
        throw DeckError(b.where, "*ELASTIC, TYPE=" + Shown(b.where, type) + " is not supported");
    // A new *ELASTIC replaces the elastic words of an earlier one, and
    // only those.
    std::erase_if(material.words, [](const MaterialWord& w) {
        return (w.id >= kWordYoungsModulus && w.id < kWordShearModulus + 3) || w.id == kWordPoissonRatio13 ||
               (w.id >= kWordStiffness && w.id < kWordStiffness + 21);
    });
    AddWords(b, material, OptionRows(b, columns->size()), *columns);
    material.hasElastic = true;
    WarnThermalDirectionality(b, material);
}

// The stiffness term Dijkl as its word: the database packs the 6 x 6
// matrix over the strains 11, 22, 33, 12, 23, 31 (normal block, shear
// block, then the coupling rows).
int32_t Parser::StiffnessWord(const char* term)
{
    auto voigt = [](char i, char j) {
        int a = i - '0', b = j - '0';
        if (a == b)
            return a;
        int low = std::min(a, b), high = std::max(a, b);
        return low == 1 && high == 2 ? 4 : (low == 2 && high == 3 ? 5 : 6);
    };
    int p = voigt(term[1], term[2]), q = voigt(term[3], term[4]);
    int row = std::min(p, q), column = std::max(p, q);
    int index = 0;
    if (column <= 3)
        index = (row == 1 ? 0 : (row == 2 ? 3 : 5)) + (column - row) + 1;
    else if (row >= 4)
        index = 6 + (row == 4 ? 0 : (row == 5 ? 3 : 5)) + (column - row) + 1;
    else
        index = 12 + (row - 1) * 3 + (column - 4) + 1;
    return kWordStiffness + index - 1;
}

void Parser::Density(const Block& b)
{
    Material& material = CurrentMaterial(b);
    AddWords(b, material, OptionRows(b, 1), {{kWordDensity, "Density"}});
}

void Parser::SpecificHeat(const Block& b)
{
    Material& material = CurrentMaterial(b);
    AddWords(b, material, OptionRows(b, 1), {{kWordSpecificHeat, "Specific Heat"}});
}

// *EXPANSION and *CONDUCTIVITY: TYPE= read by its first letters, as the
// solver reads it (ISO, ORTHO, ANISO; it takes any other as ISO). The
// deck's columns 11, 22, 33, 12, 13, 23 go to the record's places: the
// expansion's 11, 22, 33, 12, 23, 31 and the conductivity's packed 11, 12,
// 13, 22, 23, 33. A new card replaces the earlier one's words whole.
void Parser::ThermalOption(const Block& b, int32_t first, const std::array<int32_t, 6>& places,
                           const std::array<const char*, 6>& names)
{
    Material& material = CurrentMaterial(b);
    const std::string type = b.OptionalWord("TYPE", "ISO");
    size_t count = 1;
    if (type.rfind("ORTHO", 0) == 0)
        count = 3;
    else if (type.rfind("ANISO", 0) == 0)
        count = 6;
    else if (type.rfind("ISO", 0) != 0)
        Warn(b.where, "*" + b.keyword + ", TYPE=" + Shown(b.where, type) + " is read as TYPE=ISO, as the solver reads it");
    std::vector<std::pair<int32_t, const char*>> columns;
    for (size_t k = 0; k < count; ++k)
        columns.push_back({places[k], names[k]});
    std::erase_if(material.words, [&](const MaterialWord& w) { return w.id >= first && w.id < first + 6; });
    AddWords(b, material, OptionRows(b, count), columns);
    // Without *ELASTIC the thermal options give the material its
    // directionality.
    if (!material.hasElastic)
        material.category = ThermalDirectionality(material);
    WarnThermalDirectionality(b, material);
}

void Parser::Expansion(const Block& b)
{
    ThermalOption(b, kWordExpansion,
                  {kWordExpansion, kWordExpansion + 1, kWordExpansion + 2, kWordExpansion + 3, kWordExpansion + 5,
                   kWordExpansion + 4},
                  {"alpha11", "alpha22", "alpha33", "alpha12", "alpha13", "alpha23"});
    // The solver takes the coefficients about ZERO=; a constant one gives
    // the same strain about any, a table over temperature does not.
    const Material& material = deck_.materials[material_];
    const double zero = b.Find("ZERO") ? ToReal(b.where, b.Required("ZERO"), "ZERO") : 0.0;
    const bool table = std::any_of(material.words.begin(), material.words.end(), [](const MaterialWord& w) {
        return w.id >= kWordExpansion && w.id < kWordExpansion + 6 && !w.temperatures.empty();
    });
    if (zero != 0 && table)
        Warn(b.where, "*EXPANSION: ZERO= (the reference temperature) is not carried; the coefficients over "
                      "temperature are taken about 0");
}

void Parser::Conductivity(const Block& b)
{
    ThermalOption(b, kWordConductivity,
                  {kWordConductivity, kWordConductivity + 3, kWordConductivity + 5, kWordConductivity + 1,
                   kWordConductivity + 2, kWordConductivity + 4},
                  {"kappa11", "kappa22", "kappa33", "kappa12", "kappa13", "kappa23"});
}

// The directionality that a material's thermal coefficients have: of the
// off-diagonal words, of the diagonal's second and third, or neither.
int32_t Parser::ThermalDirectionality(const Material& material)
{
    auto has = [&](std::initializer_list<int32_t> ids) {
        return std::any_of(ids.begin(), ids.end(), [&](int32_t id) { return material.Word(id) != nullptr; });
    };
    const int32_t e = kWordExpansion, k = kWordConductivity;
    if (has({e + 3, e + 4, e + 5, k + 1, k + 2, k + 4}))
        return kAnisotropic;
    return has({e + 1, e + 2, k + 3, k + 5}) ? kOrthotropic : kIsotropic;
}

// The database keeps one directionality for a material, its *ELASTIC's:
// thermal coefficients of more directions than it are kept in their words,
// which a reader by that directionality does not read.
void Parser::WarnThermalDirectionality(const Block& b, const Material& material)
{
    const int32_t elastic = material.category == kLamina ? kOrthotropic : material.category;
    if (material.hasElastic && ThermalDirectionality(material) > elastic)
        Warn(b.where, "*" + b.keyword + ": thermal coefficients of more directions than the material's "
                      "*ELASTIC are kept in their words; the material keeps the *ELASTIC's directionality");
}

int Parser::MaterialNamed(const Location& where, const std::string& name)
{
    auto it = deck_.materialByName.find(Upper(name));
    if (it == deck_.materialByName.end())
        throw DeckError(where, "material" + Named(where, name) + " is not defined");
    return it->second;
}

// A layered shell: one ply a line (thickness, integration points,
// material, angle in degrees; a ply name after them is not read).
void Parser::CompositeSection(const Block& b)
{
    Section section;
    section.kind = SectionKind::Shell;
    section.composite = true;
    section.keyword = b.keyword;
    section.where = b.where;
    section.elset = b.Required("ELSET");
    section.layup = b.Optional("LAYUP", section.elset);
    if (b.Find("MATERIAL"))
        Warn(b.where, "*SHELL SECTION, COMPOSITE: MATERIAL= is not read; each ply names its own");
    std::string offset = b.OptionalWord("OFFSET", "0");
    section.offset = offset == "SPOS" ? 0.5 : offset == "SNEG" ? -0.5 : ToReal(b.where, offset, "offset");
    // As in the solver, a ply that names no orientation takes the one
    // that the ply before it named, or the section's.
    std::optional<std::string> named;
    if (b.Find("ORIENTATION"))
        named = b.Required("ORIENTATION");
    for (const Card& card : b.cards)
    {
        if (card.fields.size() < 3 || card.fields[0].empty() || card.fields[2].empty())
            throw DeckError(card.where, "*SHELL SECTION, COMPOSITE: a ply needs a thickness and a material");
        Ply ply;
        ply.thickness = ToReal(card.where, card.fields[0], "ply thickness");
        if (!(ply.thickness > 0))
            throw DeckError(card.where, "*SHELL SECTION, COMPOSITE: a ply's thickness must be greater than 0");
        plyMaterials_.push_back({deck_.sections.size(), section.plies.size(), {card.fields[2], card.where}});
        // The fourth field is an angle in degrees or names an *ORIENTATION.
        if (card.fields.size() > 3 && !card.fields[3].empty())
        {
            if (IsNumber(card.fields[3]))
                ply.angle = ToReal(card.where, card.fields[3], "ply angle");
            else
                named = card.fields[3];
        }
        if (named && (card.fields.size() <= 3 || card.fields[3].empty() || !IsNumber(card.fields[3])))
            plyOrientations_.push_back({deck_.sections.size(), section.plies.size(), {*named, card.where}});
        section.plies.push_back(ply);
    }
    if (section.plies.empty())
        throw DeckError(b.where, "*SHELL SECTION, COMPOSITE needs a ply line");
    for (const Section& other : deck_.sections)
        if (other.composite && Upper(other.layup) == Upper(section.layup))
            throw DeckError(b.where, "composite section" + Named(b.where, section.layup) + " is defined twice");
    sectionSets_.push_back({section.elset, b.where});
    sectionMaterials_.push_back({"", b.where});
    deck_.sections.push_back(section);
}

void Parser::SectionBlock(const Block& b, SectionKind kind)
{
    if (b.keyword == "SHELL SECTION" && b.Find("COMPOSITE"))
    {
        CompositeSection(b);
        return;
    }
    Section section;
    section.kind = kind;
    section.keyword = b.keyword;
    section.where = b.where;
    section.elset = b.Required("ELSET");
    sectionMaterials_.push_back({b.Required("MATERIAL"), b.where});
    if (kind == SectionKind::Beam)
        BeamShape(b, section);
    else if (!b.cards.empty())
    {
        const Card& card = b.cards[0];
        if (!card.fields.empty() && !card.fields[0].empty())
        {
            section.thickness = ToReal(card.where, card.fields[0], "thickness");
            section.hasThickness = true;
            if (kind == SectionKind::Shell && !(section.thickness > 0))
                Warn(card.where, "*" + b.keyword + ": a thickness of 0 or less is taken as it is");
        }
    }
    if (kind == SectionKind::Shell && !section.hasThickness)
        throw DeckError(b.where, "*" + b.keyword + " needs a thickness line");
    sectionSets_.push_back({section.elset, b.where});
    deck_.sections.push_back(section);
}

// A beam section as the solver reads it: SECTION= by its first letters,
// OFFSET1 and OFFSET2, a line of dimensions (a rectangle's or ellipse's
// second is its first when the line gives one), then optionally the first
// section direction, (0, 0, -1) when left out.
void Parser::BeamShape(const Block& b, Section& section)
{
    static const std::pair<const char*, size_t> kShapes[] = {
        {"RECT", 2}, {"CIRC", 2}, {"PIPE", 2}, {"BOX", 6}, {"GENERAL", 5}};
    const std::string shape = b.RequiredWord("SECTION");
    size_t count = 0;
    for (const auto& [name, dimensions] : kShapes)
        if (shape.rfind(name, 0) == 0)
        {
            section.shape = name;
            count = dimensions;
        }
    if (section.shape.empty())
        throw DeckError(b.where, "*BEAM SECTION, SECTION=" + Shown(b.where, shape) + " is not a section the solver knows");
    for (int k = 0; k < 2; ++k)
    {
        const std::string option = "OFFSET" + std::to_string(k + 1);
        if (b.Find(option))
            section.beamOffset[k] = ToReal(b.where, b.Required(option), "offset");
    }
    if (b.cards.empty())
        throw DeckError(b.where, "*BEAM SECTION needs a line of dimensions");
    const std::vector<std::string> given = ReadFields(b, b.cards[0], count);
    section.dimensions.assign(count, 0.0);
    for (size_t k = 0; k < given.size(); ++k)
        if (!given[k].empty())
            section.dimensions[k] = ToReal(b.cards[0].where, given[k], "section dimension");
    if (count == 2 && given.size() < 2 && section.shape != "PIPE")
        section.dimensions[1] = section.dimensions[0];
    if (b.cards.size() < 2)
        return;
    const Card& line = b.cards[1];
    const std::vector<std::string> direction = ReadFields(b, line, 3);
    double length = 0;
    for (size_t k = 0; k < 3; ++k)
    {
        section.direction[k] = k < direction.size() && !direction[k].empty()
                                   ? ToReal(line.where, direction[k], "section direction")
                                   : 0.0;
        length += section.direction[k] * section.direction[k];
    }
    if (std::sqrt(length) < 1e-10)
        throw DeckError(line.where, "*BEAM SECTION: the first section direction has no length");
    if (b.cards.size() > 2)
        Warn(b.cards[2].where, "*BEAM SECTION: lines after the section direction are not read");
}

// Orientations serve only ply angles here: one that is not rectangular
// by points, or whose lines do not read, is kept as not known.
void Parser::OrientationBlock(const Block& b)
{
    std::string name = b.Required("NAME");
    CheckName(b.where, name, "orientation name");
    if (orientations_.count(Upper(name)))
        throw DeckError(b.where, "orientation" + Named(b.where, name) + " is defined twice");
    Orientation orientation;
    std::string system = b.OptionalWord("SYSTEM", "RECTANGULAR");
    std::string definition = b.OptionalWord("DEFINITION", "COORDINATES");
    bool known = (system == "RECTANGULAR" || system == "R") && definition == "COORDINATES" && !b.cards.empty();
    auto number = [&](const std::string& text, double* out) {
        std::optional<double> value = text.empty() ? std::optional<double>(0.0) : ReadNumber(text);
        known = known && value && std::isfinite(*value);
        if (known)
            *out = *value;
    };
    if (known)
    {
        const std::vector<std::string>& points = b.cards[0].fields;
        known = points.size() == 6 || points.size() == 9;
        // Picked through a table: GCC 12 under AddressSanitizer stored
        // only the last of b's values through a conditional of arrays.
        double* const point[3] = {orientation.a, orientation.b, orientation.c};
        for (size_t i = 0; known && i < points.size(); ++i)
            number(points[i], &point[i / 3][i % 3]);
    }
    if (known && b.cards.size() > 1 && !b.cards[1].fields.empty() && !b.cards[1].fields[0].empty())
    {
        const std::vector<std::string>& turn = b.cards[1].fields;
        known = IsInteger(turn[0]) && turn[0].size() == 1 && turn[0][0] >= '1' && turn[0][0] <= '3';
        if (known)
            orientation.axis = turn[0][0] - '0';
        if (known && turn.size() > 1)
            number(turn[1], &orientation.angle);
    }
    orientation.byPoints = known;
    orientations_[Upper(name)] = orientation;
}

// The angle of a ply whose direction an orientation gives: its local
// 1-axis projected onto each shell of the section, measured about the
// shell's normal from the default direction (global x projected, or
// global z where x is normal to the shell). 0 with a warning where
// that is not one angle.
double Parser::PlyAngle(const Section& section, const NamedRef& ref)
{
    auto it = orientations_.find(Upper(ref.name));
    if (it == orientations_.end())
        throw DeckError(ref.where, "orientation" + Named(ref.where, ref.name) + " is not defined");
    const Orientation& o = it->second;
    std::optional<double> angle;
    bool known = o.byPoints;
    Vec axis1{}, axis3{};
    if (known)
    {
        Vec a = Sub(o.a, o.c), b = Sub(o.b, o.c);
        axis1 = Unit(a);
        axis3 = Unit(Cross(a, b));
        known = Length(axis1) > 0 && Length(axis3) > 0;
        if (known && o.axis != 0 && o.angle != 0)
        {
            Vec about = o.axis == 1 ? axis1 : o.axis == 3 ? axis3 : Cross(axis3, axis1);
            axis1 = Turn(axis1, about, o.angle * kRadiansPerDegree);
        }
    }
    for (int32_t id : section.elements)
    {
        if (!known)
            break;
        std::optional<double> here = ShellAngle(ElementOf(id, section.where), axis1);
        if (!here || (angle && std::abs(std::remainder(*here - *angle, 360.0)) > kAngleTolerance))
            known = false;
        else if (!angle)
            angle = here;
    }
    if (known && angle)
        return *angle;
    Warn(ref.where, "*SHELL SECTION, COMPOSITE: the ply angle of orientation" + Named(ref.where, ref.name) +
                        " is not one angle on these shells; the ply gets the angle 0");
    return 0.0;
}

std::optional<double> Parser::ShellAngle(const Element& element, const Vec& direction)
{
    auto at = [&](size_t k) {
        const Node& node = deck_.nodes[deck_.nodeById.at(deck_.NodesOf(element)[k])];
        return Vec{node.xyz[0], node.xyz[1], node.xyz[2]};
    };
    if (element.nodeCount < 3)
        return std::nullopt;
    // Quadrilaterals by their diagonals, triangles by two edges.
    Vec normal = element.shape == 4 ? Cross(Sub(at(2), at(0)), Sub(at(3), at(1)))
                                    : Cross(Sub(at(1), at(0)), Sub(at(2), at(0)));
    normal = Unit(normal);
    if (Length(normal) == 0)
        return std::nullopt;
    auto onShell = [&](const Vec& v) { return Unit(Sub(v, Scale(normal, Dot(v, normal)))); };
    const Vec x{1, 0, 0}, z{0, 0, 1};
    Vec reference = onShell(std::abs(Dot(normal, x)) > kNormalToX ? z : x);
    Vec projected = onShell(direction);
    if (Length(reference) == 0 || Length(projected) == 0)
        return std::nullopt;
    return std::atan2(Dot(normal, Cross(reference, projected)), Dot(reference, projected)) /
           kRadiansPerDegree;
}

} // namespace deck::parsing
