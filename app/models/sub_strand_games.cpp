/*
 * Holds a fixed table that ties each mini-game to a sub-strand key, and answers lookups against
 * it. Each row is built by row(), which pairs a key with a SubStrandGame whose asset path is made
 * from a page name. A key is either an assessment key text or a title key made by
 * subStrandTitleKey. subStrandGameFor scans the table in order, gamesForSubStrand asks it once
 * with the assessment key and once with the title key, and config() turns a found game into the
 * settings a game activity runs with. The table is built once and never changes, so returned
 * pointers stay valid.
 */
#include "models/sub_strand_games.h"

using namespace Qt::StringLiterals;

namespace {

// Builds one table row: the first member is the lookup key and the rest fill SubStrandGame in its
// declared member order (id, title, subtitle, emoji, asset, concepts, kind, wrongPenalty). The
// page argument is not stored itself; it only names the HTML file. Because the braces rely on
// member order, reordering the struct's fields would put values into the wrong fields without a
// compile error wherever the types match, such as title and subtitle.
std::pair<QString, SubStrandGame> row(const QString &key, const QString &id, const QString &title, const QString &subtitle,
                                      const QString &emoji, const QString &page, GameConcepts concepts,
                                      const QString &kind, int wrongPenalty)
{
    // The page name is wrapped into a relative path; page "device_dash" gives
    // "assets/simulations/game_device_dash.html". concepts was taken by value, so it is moved into
    // the game.
    return {key, {id, title, subtitle, emoji, u"assets/simulations/game_"_s + page + u".html"_s, std::move(concepts), kind, wrongPenalty}};
}

} // namespace

// Title keys join subject, year and title with '|' and no escaping, so callers must build them the
// same way. ("ICT", "Year 3", "Sub-Strand 3: Communication Tools") gives "ICT|Year 3|Sub-Strand 3:
// Communication Tools". Matching is exact and case-sensitive, so any change to a title's spacing
// or wording in the outline stops its row from being found.
QString subStrandTitleKey(const QString &subject, const QString &year, const QString &subStrandTitle)
{
    return subject + u'|' + year + u'|' + subStrandTitle;
}

// Passes on id, kind, concepts and wrongPenalty unchanged, together with the shortened title;
// subtitle, emoji and asset are not part of the config.
GameActivityConfig SubStrandGame::config() const
{
    QString shortTitle = title;
    // indexOf finds the first "Play: " anywhere in the title, not only at its start; for "🎯
    // Mission Control" it returns -1 and the title is kept whole.
    const qsizetype at = shortTitle.indexOf(u"Play: "_s);
    // 6 is the length of "Play: ", so "Play: Flip & Match" becomes "Flip & Match".
    if (at >= 0) shortTitle.remove(at, 6);
    return {id, shortTitle, kind, concepts, wrongPenalty};
}

// Rows come in declaration order, which is also the order in which subStrandGameFor searches them.
const QList<std::pair<QString, SubStrandGame>> &subStrandGameTable()
{
    // A function-local static, so the table is built on the first call and then shared, and C++
    // guarantees that first build runs once even when threads reach it together. Rows keyed by
    // subStrandTitleKey are found through a sub-strand's title, and the others through its
    // assessment key. Kind and penalty go together in every row here: "memoryMatch" and "sort"
    // rows have a wrongPenalty of 5, and "deviceMission" rows have 0. A concept id may repeat
    // across rows with the same label, as synchronous_communication does. A new row needs a key
    // that no earlier row uses, because lookups stop at the first match.
    static const QList<std::pair<QString, SubStrandGame>> table{
        row(subStrandTitleKey(u"ICT"_s, u"Year 1"_s, u"Sub-Strand 1: Organising, Managing and Presenting Information"_s), u"ict_y1_flip_match_hardware"_s, u"Play: Flip & Match"_s, u"Match each term to its meaning and clear the board"_s, u"🧠"_s, u"memory_match_hardware"_s,
            {{u"hardware_software_classification"_s, u"Hardware and software"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y1_s1_ss2_assessment"_s, u"ict_y1_device_dash"_s, u"Play: Device Dash"_s, u"12 fast missions — tap the right gadget before time runs out"_s, u"⚡"_s, u"device_dash"_s,
            {{u"input_output_storage_roles"_s, u"Input, output and storage devices"_s}, {u"device_selection_by_purpose"_s, u"Choosing the right device"_s}, {u"media_device_purposes"_s, u"Media and e-book devices"_s}, {u"smart_device_purposes"_s, u"Smart gadgets"_s}, {u"server_services"_s, u"Servers and shared services"_s}, {u"laptop_tablet_comparison"_s, u"Comparing device types"_s}},
            u"memoryMatch"_s, 5),
        row(subStrandTitleKey(u"ICT"_s, u"Year 1"_s, u"Sub-Strand 3: Connecting and Communicating Online"_s), u"ict_y1_packet_path"_s, u"Play: Packet Path"_s, u"8 journeys — tap the steps in the right order to route the data"_s, u"📦"_s, u"packet_path"_s,
            {{u"internet_evolution"_s, u"Internet development"_s}, {u"web_request_packet_route"_s, u"Web requests and packet routing"_s}, {u"ip_addressing"_s, u"IP addressing"_s}, {u"internet_services_and_isp"_s, u"Internet services and ISPs"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y1_s2_ss1_assessment"_s, u"ict_y1_netbuilder"_s, u"Play: NetBuilder"_s, u"8 rounds — draw each topology and sort guided vs unguided signals"_s, u"🕸️"_s, u"netbuilder"_s,
            {{u"guided_unguided_media"_s, u"Guided and unguided media"_s}, {u"network_topology"_s, u"Network topologies"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y1_s2_ss2_assessment"_s, u"ict_y1_safety_sweep"_s, u"Play: Safety Sweep"_s, u"8 rounds — classify the risk type and pick the safe fix"_s, u"🦺"_s, u"safety_sweep"_s,
            {{u"physical_safety_risks"_s, u"Physical safety risks"_s}, {u"physical_safety_practices"_s, u"ICT hazards and safe practices"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y2_s1_ss1_assessment"_s, u"ict_y2_spreadsheet_hero"_s, u"Play: Spreadsheet Hero"_s, u"8 tasks — tap cells, select ranges, pick functions, build a formula"_s, u"🧮"_s, u"spreadsheet_hero"_s,
            {{u"spreadsheet_workbook_parts"_s, u"Workbook parts and cell references"_s}, {u"spreadsheet_formula_functions"_s, u"Formulae and functions"_s}, {u"spreadsheet_chart_interpretation"_s, u"Charts and interpretation"_s}, {u"spreadsheet_sort_filter"_s, u"Sorting and filtering"_s}, {u"spreadsheet_save_print"_s, u"Save, Save As, and printing"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y2_s1_ss2_assessment"_s, u"ict_y2_tech_town"_s, u"Play: Tech Town"_s, u"8 deliveries — send each technology to the right sector"_s, u"🏙️"_s, u"tech_town"_s,
            {{u"technology_sector_applications"_s, u"Technology in major sectors"_s}, {u"technology_benefits_implications"_s, u"Benefits and implications of technology"_s}, {u"technology_mobile_users"_s, u"Mobile-user technology needs"_s}, {u"technology_mixed_user_needs"_s, u"Technology kits for mixed user needs"_s}, {u"technology_enterprise_systems"_s, u"Enterprise systems and security"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y2_s1_ss3_assessment"_s, u"ict_y2_web_detour"_s, u"Play: Web Detour"_s, u"8 stops — tap URL parts, pick browser buttons, spot web apps"_s, u"🌐"_s, u"web_detour"_s,
            {{u"web_addresses_url_parts"_s, u"Web addresses and URL parts"_s}, {u"browser_navigation_tools"_s, u"Browser navigation tools"_s}, {u"web_apps_mobile_platforms"_s, u"Web apps and mobile platforms"_s}, {u"website_features_multimedia"_s, u"Website features and multimedia"_s}, {u"safe_accessible_web_use"_s, u"Safe and accessible Web use"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y2_s2_ss1_assessment"_s, u"ict_y2_netlink"_s, u"Play: NetLink"_s, u"8 links — pick the network model and the right protocol"_s, u"🛰️"_s, u"netlink"_s,
            {{u"client_server_design"_s, u"Client/server network design"_s}, {u"peer_to_peer_design"_s, u"Peer-to-peer network design"_s}, {u"network_model_limitations"_s, u"Network model limitations and recovery"_s}, {u"secure_web_email_protocols"_s, u"HTTPS and SMTP protocols"_s}, {u"network_connection_standards"_s, u"Connection standards and protocols"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y2_s2_ss2_assessment"_s, u"ict_y2_feed_the_guard"_s, u"Play: Guard Snake"_s, u"8 courses — steer the dragon: eat the safe items, avoid the threats"_s, u"🐉"_s, u"guard_snake"_s,
            {{u"security_risks_defences"_s, u"Security risks and defences"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y3_s1_ss1_assessment"_s, u"ict_y3_flip_match_pdt"_s, u"Play: Flip & Match"_s, u"Match each Presentation & DTP term to its meaning"_s, u"🎞️"_s, u"memory_match_presentation_dtp"_s,
            {{u"presentation_software_features"_s, u"Presentation software (slides, animations, transitions)"_s}, {u"desktop_publishing_software"_s, u"Desktop publishing (publications, layouts, blocks)"_s}, {u"presentation_dtp_tools"_s, u"Presentation and DTP tools"_s}},
            u"memoryMatch"_s, 5),
        row(subStrandTitleKey(u"ICT"_s, u"Year 3"_s, u"Sub-Strand 1: Presentation & DTP Tools"_s), u"ict_y3_presentation_dtp_mission"_s, u"🎯 Mission Control"_s, u"Challenge mode — complete real scenarios (30/60/90s)"_s, u"🎯"_s, u"presentation_dtp_mission"_s,
            {{u"presentation_software_features"_s, u"Presentation software (slides, animations, transitions)"_s}, {u"desktop_publishing_software"_s, u"Desktop publishing (publications, layouts, blocks)"_s}, {u"presentation_dtp_tools"_s, u"Presentation and DTP tools"_s}, {u"software_selection_task"_s, u"Choosing right tool for task"_s}},
            u"deviceMission"_s, 0),
        row(subStrandTitleKey(u"ICT"_s, u"Year 3"_s, u"Sub-Strand 3: Communication Tools"_s), u"ict_y3_sync_async_mission"_s, u"🎯 Communication Command Center"_s, u"Challenge mode — complete real scenarios (30/60/90s)"_s, u"🎯"_s, u"sync_async_mission"_s,
            {{u"synchronous_communication"_s, u"Synchronous (real-time) communication"_s}, {u"asynchronous_communication"_s, u"Asynchronous (delayed) communication"_s}, {u"communication_tool_selection"_s, u"Choosing right communication method"_s}, {u"effective_communication"_s, u"Matching communication need to tool"_s}},
            u"deviceMission"_s, 0),
        row(u"ict_y3_s1_ss2_assessment"_s, u"ict_y3_flip_match_digital"_s, u"Play: Flip & Match"_s, u"Match each digital tool to what it makes possible"_s, u"💡"_s, u"memory_match_digital_tools"_s,
            {{u"digital_tool_affordances"_s, u"Digital tools and their affordances"_s}, {u"social_media_communication"_s, u"Social media as communication tools"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y3_s1_ss3_assessment"_s, u"ict_y3_sync_async_sprint"_s, u"Play: Sync or Async?"_s, u"60s rapid-fire — tap Sync (real-time) or Async (delayed)"_s, u"⏱️"_s, u"sync_async_sprint"_s,
            {{u"synchronous_communication"_s, u"Synchronous (real-time) communication"_s}, {u"asynchronous_communication"_s, u"Asynchronous (delayed) communication"_s}},
            u"memoryMatch"_s, 5),
        row(u"ict_y3_s2_ss1_assessment"_s, u"ict_y3_network_chain"_s, u"Play: Network Chain"_s, u"Place each device in the school network, Hub vs Switch"_s, u"🌐"_s, u"network_chain"_s,
            {{u"network_device_roles"_s, u"Network devices and where they sit in a network"_s}, {u"hub_switch_comparison"_s, u"Hub vs Switch: all ports vs correct port"_s}},
            u"memoryMatch"_s, 5),
        row(subStrandTitleKey(u"ICT"_s, u"Year 3"_s, u"Guided and Unguided Network Systems"_s), u"ict_y3_guided_unguided_network_mission"_s, u"🎯 Network Mission Control"_s, u"Challenge mode — pick the best guided or unguided solution"_s, u"🎯"_s, u"guided_unguided_network_mission"_s,
            {{u"guided_networks"_s, u"Guided (wired/cabled) networks"_s}, {u"unguided_networks"_s, u"Unguided (wireless) networks"_s}, {u"network_devices"_s, u"Common network devices and connections"_s}, {u"network_selection_task"_s, u"Choosing the right network type for a task"_s}},
            u"deviceMission"_s, 0),
        row(u"ict_y3_s2_ss2_assessment"_s, u"ict_y3_flip_match_security"_s, u"Play: Flip & Match"_s, u"Match security objectives & threats to their meaning"_s, u"🛡️"_s, u"memory_match_security"_s,
            {{u"computer_security_objectives"_s, u"Security objectives (CIA + AAA)"_s}, {u"security_threat_prevention"_s, u"Threats and their prevention"_s}},
            u"memoryMatch"_s, 5),
        row(u"comp_y1_s2_ss1_assessment"_s, u"comp_y1_stack_queue"_s, u"Play: Stack & Queue"_s, u"Pop, push, enqueue & dequeue — live LIFO and FIFO"_s, u"🍽️"_s, u"stack_queue"_s,
            {{u"lifo_fifo_structures"_s, u"LIFO and FIFO structures"_s}},
            u"memoryMatch"_s, 5),
        row(u"comp_y2_s1_ss2_assessment"_s, u"comp_y2_system_application_software"_s, u"Play: System or Application Software?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"⚙️"_s, u"system_app_software_sort"_s,
            {{u"system_application_software"_s, u"System and application software"_s}},
            u"sort"_s, 5),
        row(u"comp_y2_s2_ss3_assessment"_s, u"comp_y2_field_record"_s, u"Play: Field or Record?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"📋"_s, u"field_record_sort"_s,
            {{u"database_fields_records"_s, u"Database fields and records"_s}},
            u"sort"_s, 5),
        row(u"comp_y3_s1_ss2_assessment"_s, u"comp_y3_os_utility"_s, u"Play: OS Job or Utility Job?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"🖥️"_s, u"os_utility_sort"_s,
            {{u"os_utility_functions"_s, u"Operating system and utility jobs"_s}},
            u"sort"_s, 5),
        row(u"comp_y1_s1_ss1_assessment"_s, u"comp_y1_bit_builder"_s, u"Play: Bit Builder"_s, u"Switch on bits to build values + CPU & cache rounds"_s, u"🧠"_s, u"bit_builder"_s,
            {{u"cpu_parts_functions"_s, u"CPU parts and functions"_s}, {u"memory_bit_patterns"_s, u"Memory, cache, and bit patterns"_s}},
            u"memoryMatch"_s, 5),
        row(u"comp_y1_s1_ss2_assessment"_s, u"comp_y1_flip_match_hardware"_s, u"Play: Flip & Match"_s, u"Match each device to what it does (hardware categories)"_s, u"⌨️"_s, u"memory_match_computing_hardware"_s,
            {{u"hardware_categories"_s, u"Input and output hardware categories"_s}},
            u"memoryMatch"_s, 5),
        row(u"comp_y1_s1_ss3_assessment"_s, u"comp_y1_network_detector"_s, u"Play: Network Detector"_s, u"Detect LAN, MAN, WAN and client/server roles"_s, u"🌍"_s, u"network_detector"_s,
            {{u"network_types"_s, u"LAN, MAN and WAN network types"_s}, {u"client_server_roles"_s, u"Client and server roles"_s}},
            u"memoryMatch"_s, 5),
        row(u"comp_y1_s2_ss2_assessment"_s, u"comp_y1_dev_cycle"_s, u"Play: Dev Cycle"_s, u"Order the development cycle & identify flowchart shapes"_s, u"📊"_s, u"dev_cycle"_s,
            {{u"programme_dev_cycle"_s, u"Programme development cycle stages"_s}, {u"algorithms_representation"_s, u"Flowcharts and pseudocode"_s}},
            u"memoryMatch"_s, 5),
        row(u"comp_y1_s2_ss3_assessment"_s, u"comp_y1_wireframe_builder"_s, u"Play: Wireframe Builder"_s, u"Place page sections into the right wireframe zones"_s, u"🖥️"_s, u"wireframe_builder"_s,
            {{u"webpage_components_wireframes"_s, u"Web page components and wireframes"_s}},
            u"memoryMatch"_s, 5),
        row(u"comp_y2_s1_ss1_assessment"_s, u"comp_y2_logic_arithmetic"_s, u"Play: Logic or Arithmetic?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"🔣"_s, u"logic_arithmetic_sort"_s,
            {{u"logic_vs_arithmetic"_s, u"Logic and arithmetic operations"_s}},
            u"sort"_s, 5),
        row(u"comp_y2_s1_ss3_assessment"_s, u"comp_y2_star_bus"_s, u"Play: Star or Bus?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"⭐"_s, u"star_bus_sort"_s,
            {{u"network_topologies"_s, u"Star and bus topologies"_s}},
            u"sort"_s, 5),
        row(u"comp_y2_s2_ss1_assessment"_s, u"comp_y2_ram_rom"_s, u"Play: RAM or ROM?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"⚡"_s, u"ram_rom_sort"_s,
            {{u"main_memory_types"_s, u"RAM and ROM"_s}},
            u"sort"_s, 5),
        row(u"comp_y2_s2_ss2_assessment"_s, u"comp_y2_program_ml"_s, u"Play: Programmed or Learned?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"🤖"_s, u"program_ml_sort"_s,
            {{u"programming_vs_machine_learning"_s, u"Traditional programs and machine learning"_s}},
            u"sort"_s, 5),
        row(u"comp_y3_s1_ss1_assessment"_s, u"comp_y3_shift_rotate"_s, u"Play: Shift or Rotate?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"🔄"_s, u"shift_rotate_sort"_s,
            {{u"shift_rotate_operations"_s, u"Shift and rotate operations"_s}},
            u"sort"_s, 5),
        row(u"comp_y3_s1_ss3_assessment"_s, u"comp_y3_mesh_star"_s, u"Play: Mesh or Star?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"🕸️"_s, u"mesh_star_sort"_s,
            {{u"mesh_star_topologies"_s, u"Mesh and star topologies"_s}},
            u"sort"_s, 5),
        row(u"comp_y3_s2_ss1_assessment"_s, u"comp_y3_magnetic_flash"_s, u"Play: Magnetic or Flash?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"🧲"_s, u"magnetic_flash_sort"_s,
            {{u"mass_storage_media"_s, u"Magnetic and flash storage media"_s}},
            u"sort"_s, 5),
        row(u"comp_y3_s2_ss3_assessment"_s, u"comp_y3_safe_unsafe"_s, u"Play: Safe or Unsafe?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"🛡️"_s, u"safe_unsafe_sort"_s,
            {{u"cyber_security_practices"_s, u"Cyber security best practices"_s}},
            u"sort"_s, 5),
        row(u"comp_y3_s2_ss2_assessment"_s, u"comp_y3_conventional_intelligent"_s, u"Play: Conventional or Intelligent System?"_s, u"Quick 60s sort game — review this sub-strand"_s, u"🧠"_s, u"conventional_intelligent_sort"_s,
            {{u"conventional_intelligent_systems"_s, u"Conventional and intelligent systems"_s}},
            u"sort"_s, 5),
    };
    // Returned by reference, so callers see the one shared table and pointers into it stay valid
    // for the life of the program.
    return table;
}

// Returns a pointer into the shared table rather than a copy, so callers can keep it for as long
// as the program runs.
const SubStrandGame *subStrandGameFor(const QString &key)
{
    // The structured binding is by reference, so &game points at the row stored in the table and
    // not at a loop copy that would vanish after the return.
    for (const auto &[k, game] : subStrandGameTable())
        if (k == key) return &game;
    // nullptr means no row has this key, and callers must check for it before use.
    return nullptr;
}

// Returns zero, one or two games depending on which of the two keys have rows.
QList<const SubStrandGame *> gamesForSubStrand(const QString &subject, const QString &year, const OutlineSubStrand &subStrand)
{
    QList<const SubStrandGame *> games;
    // A sub-strand without an assessment skips the first lookup, but it can still get a game
    // through its title.
    if (subStrand.assessment) {
        // The assessment game is appended first, so a caller that shows the list in order puts it
        // ahead of the title-keyed game.
        if (const SubStrandGame *game = subStrandGameFor(subStrand.assessment->assessmentKey)) games.append(game);
    }
    // The title key uses the subject and year passed in, not values from the sub-strand, so they
    // must match the table's text exactly, such as "ICT" and "Year 1".
    if (const SubStrandGame *game = subStrandGameFor(subStrandTitleKey(subject, year, subStrand.title))) games.append(game);
    // The list is empty when neither key has a row.
    return games;
}
