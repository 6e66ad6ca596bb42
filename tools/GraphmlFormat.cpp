// GraphML: read with Qt's XML stream reader, written with its writer. Positions are found
// under the usual keys: data whose key is named x and y (as Gephi writes them), or the
// geometry of a yEd shape (its top-left corner and size); both in pixels, y downwards.
#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "graph/GraphStore.h"
#include "tools/GraphFormats.h"

// ---------------------------------------------------------------- reading

namespace {

// A <key>: what it is called and what it holds when a node or edge gives no data for it.
struct Key {
    QString name;       // attr.name, lower case; the id when there is none
    QString domain;     // for: node, edge, graph, all
    // Tells a key with an empty default from a key with none: the empty default still counts as a
    // value in Lookup.
    bool hasDefault = false;
    QString defaultValue;
};

// An edge waits here until the whole file has been read, since it may name a node that comes after
// it. Its costs are looked up at the same time.
struct PendingEdge {
    QString source, target;
    bool undirected;
    std::map<QString, QString> data;   // by key id
    bool hasLabel = false;             // a yEd edge label
    QString label;
    // Kept for the message about an unknown endpoint: by then the reader stands at the end of the
    // file and its own line number no longer helps.
    qint64 line;
};

// What a node has gathered so far. Its position is settled only at </node>, because the x and y
// data and the shape's geometry may come in either order.
struct PendingNode {
    // An index and not a pointer: nodes nested in this one are appended to graph->vertices while
    // this record is open, which may move the vector's elements.
    int vertex;                        // its index in the file's order
    std::map<QString, QString> data;
    bool hasGeometry = false;
    double x = 0, y = 0, width = 0, height = 0;
};

// The value of the key named name for an element of the domain: its data, or the key's default.
bool Lookup(const std::map<QString, Key>& keys, const std::map<QString, QString>& data, const QString& domain,
            const char* name, QString* value)
{
    // Data is stored by key id while callers ask by name, so the keys are searched for the name
    // first. They are visited in the order of their ids, and the first that has data or a default
    // answers. Names were lowered on reading, so name must be given in lower case.
    for (const auto& k : keys) {
        if (k.second.name != name || (k.second.domain != domain && k.second.domain != "all"))
            continue;
        auto d = data.find(k.first);
        if (d != data.end()) {
            *value = d->second;
            return true;
        }
        if (k.second.hasDefault) {
            *value = k.second.defaultValue;
            return true;
        }
    }
    return false;
}

// False for empty text or anything that is not wholly a number; spaces around it are allowed. The
// decimal sign is a point whatever the locale: " 12.5 " gives 12.5, "12,5" is refused.
bool ToNumber(const QString& text, double* value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok;
}

}   // namespace

// One pass over the XML fills the vertices and sets the edges aside; the slot count and the arcs
// are worked out after it. A false return may leave vertices already appended to *graph, so its
// contents count only on true.
bool ReadGraphmlFile(const char* path, ForeignGraph* graph, std::string* refusal)
{
    if (!IsReadableGraphFile(path, refusal))
        return false;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *refusal = std::string("fisierul nu poate fi deschis: ") + path;
        return false;
    }
    QXmlStreamReader xml(&file);
    std::map<QString, Key> keys;
    std::map<QString, int> vertexIndex;
    std::vector<PendingEdge> edges;
    std::vector<bool> undirectedGraphs;   // edgedefault of each open <graph>, innermost last
    int topGraphs = 0;
    // Where the reader stands: the open graphs, nodes and edges, innermost last (each node's
    // own record with it, as a node may hold a graph of nodes), a <data>, a <key>, a <default>.
    enum Open { OpenGraph, OpenNode, OpenEdge };
    // Pushed at a start tag and popped at its end tag, so the back is the element that a <data>
    // belongs to. The flags in undirectedGraphs and the records in nodes are pushed and popped in
    // step with it.
    std::vector<Open> open;
    std::vector<PendingNode> nodes;
    std::map<QString, QString> graphData;
    // One buffer serves <data>, <default> and the edge label; each clears it at its start tag.
    QString dataKey, text;
    // dataDepth is the depth of the open <data>, 0 outside one. With graphml at 1, graph at 2 and
    // node at 3, a node's <data> sets it to 4, and a Geometry two levels further in is at 6.
    int dataDepth = 0, depth = 0;
    // Points into keys; a std::map does not move its elements, so keys added later leave it valid.
    Key* openKey = nullptr;
    bool inDefault = false, inEdgeLabel = false;
    bool sawGraphml = false;
    auto fail = [&](const std::string& why) {
        *refusal = "fisierul GraphML este gresit la linia " + std::to_string(xml.lineNumber()) + ": " + why;
        return false;
    };
    // atEnd() is also true after a parse error, so malformed XML ends the loop and is reported
    // below it.
    while (!xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            depth++;
            bool inNode = !open.empty() && open.back() == OpenNode, inEdge = !open.empty() && open.back() == OpenEdge;
            // The local name, without its prefix: a <y:Geometry> is seen as Geometry.
            QStringView name = xml.name();
            QXmlStreamAttributes at = xml.attributes();
            if (depth == 1) {
                if (name != QLatin1String("graphml"))
                    return fail("elementul de baza este <" + name.toString().toStdString() + ">, nu <graphml>");
                sawGraphml = true;
            } else if (dataDepth > 0) {
                // Inside a <data>: the yEd shape's geometry and the yEd edge label.
                PendingNode* node = inNode ? &nodes.back() : nullptr;
                // Only the first geometry counts when a node's data holds several. This test comes
                // before the ones for graph elements, so a tag inside a <data> that happens to be
                // called node or edge adds nothing to the graph.
                if (node != nullptr && name == QLatin1String("Geometry") && !node->hasGeometry) {
                    double x, y, w, h;
                    if (!ToNumber(at.value("x").toString(), &x) || !ToNumber(at.value("y").toString(), &y) ||
                        !ToNumber(at.value("width").toString(), &w) || !ToNumber(at.value("height").toString(), &h))
                        return fail("geometria unui varf nu are x, y, width si height numerice");
                    node->hasGeometry = true;
                    node->x = x;
                    node->y = y;
                    node->width = w;
                    node->height = h;
                } else if (inEdge && name == QLatin1String("EdgeLabel") && !edges.back().hasLabel) {
                    inEdgeLabel = true;
                    text.clear();
                }
            } else if (name == QLatin1String("key")) {
                QString id = at.value("id").toString();
                if (id.isEmpty())
                    return fail("o cheie <key> nu are id");
                Key& k = keys[id];
                // A key without attr.name goes by its id, so id="X" with no name is found as "x".
                k.name = at.hasAttribute("attr.name") ? at.value("attr.name").toString().toLower() : id.toLower();
                k.domain = at.hasAttribute("for") ? at.value("for").toString() : QString("all");
                openKey = &k;
            } else if (name == QLatin1String("default") && openKey != nullptr) {
                inDefault = true;
                text.clear();
            } else if (name == QLatin1String("graph")) {
                // Only a graph outside every other one is counted: a graph nested in a node finds
                // the list not empty, and && then skips the increment. Its nodes and edges join
                // the same foreign graph.
                if (undirectedGraphs.empty() && ++topGraphs > 1)
                    return fail("fisierul contine mai multe grafuri; Corvalen citeste unul singur");
                // A missing edgedefault leaves the edges directed.
                undirectedGraphs.push_back(at.value("edgedefault") == QLatin1String("undirected"));
                open.push_back(OpenGraph);
            } else if (name == QLatin1String("node")) {
                QString id = at.value("id").toString();
                if (id.isEmpty())
                    return fail("un varf nu are id");
                if (vertexIndex.count(id))
                    return fail("varful " + id.toStdString() + " apare de doua ori");
                vertexIndex[id] = (int)graph->vertices.size();
                graph->vertices.push_back({id.toStdString(), false, 0, 0});
                nodes.push_back(PendingNode());
                nodes.back().vertex = (int)graph->vertices.size() - 1;
                open.push_back(OpenNode);
            } else if (name == QLatin1String("edge")) {
                // The innermost graph gives the default, and the edge's own directed attribute
                // overrides it.
                bool undirected = !undirectedGraphs.empty() && undirectedGraphs.back();
                if (at.hasAttribute("directed"))
                    undirected = at.value("directed") == QLatin1String("false");
                PendingEdge e = {at.value("source").toString(), at.value("target").toString(), undirected, {}, false, "",
                                 xml.lineNumber()};
                if (e.source.isEmpty() || e.target.isEmpty())
                    return fail("o muchie nu are source si target");
                edges.push_back(e);
                open.push_back(OpenEdge);
            } else if (name == QLatin1String("hyperedge")) {
                return fail("Corvalen nu are hipermuchii");
            } else if (name == QLatin1String("data")) {
                dataKey = at.value("key").toString();
                dataDepth = depth;
                text.clear();
            }
        } else if (token == QXmlStreamReader::Characters) {
            // The reader may hand over one run of text in several pieces, so they are joined and
            // not assigned.
            text += xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            QStringView name = xml.name();
            // Only the end tag of the <data> itself matches: elements inside it end at a greater
            // depth, and outside one dataDepth is 0 while depth is at least 1. Data standing
            // directly under <graphml> is dropped.
            if (depth == dataDepth) {
                dataDepth = 0;
                if (!open.empty() && open.back() == OpenEdge)
                    edges.back().data[dataKey] = text;
                else if (!open.empty() && open.back() == OpenNode)
                    nodes.back().data[dataKey] = text;
                else if (!open.empty())
                    graphData[dataKey] = text;
            } else if (inEdgeLabel && name == QLatin1String("EdgeLabel")) {
                inEdgeLabel = false;
                edges.back().hasLabel = true;
                edges.back().label = text;
            } else if (inDefault && name == QLatin1String("default")) {
                inDefault = false;
                openKey->hasDefault = true;
                openKey->defaultValue = text;
            } else if (dataDepth == 0 && name == QLatin1String("key")) {
                // From here a <default> outside a <key> is ignored.
                openKey = nullptr;
            } else if (dataDepth == 0 && name == QLatin1String("graph") && !open.empty()) {
                undirectedGraphs.pop_back();
                open.pop_back();
            } else if (dataDepth == 0 && name == QLatin1String("edge") && !open.empty()) {
                open.pop_back();
            } else if (dataDepth == 0 && name == QLatin1String("node") && !open.empty()) {
                open.pop_back();
                PendingNode node = nodes.back();
                nodes.pop_back();
                ForeignVertex& v = graph->vertices[node.vertex];
                QString x, y;
                // Both coordinates must be found, as data or as a key's default; they go before
                // the shape's geometry. With only one of them the geometry is used, and without
                // that the vertex stays unplaced.
                if (Lookup(keys, node.data, "node", "x", &x) && Lookup(keys, node.data, "node", "y", &y)) {
                    if (!ToNumber(x, &v.x) || !ToNumber(y, &v.y))
                        return fail("pozitia varfului " + v.id + " nu este numerica");
                    v.placed = true;
                } else if (node.hasGeometry) {
                    v.placed = true;
                    // From the corner to the centre: x 100 with width 30 gives 115.
                    v.x = node.x + node.width / 2;
                    v.y = node.y + node.height / 2;
                }
            }
            depth--;
        }
    }
    // Tested first, so that a broken or cut-off file is reported with the parser's reason and not
    // as one lacking a graph.
    if (xml.hasError())
        return fail(xml.errorString().toStdString());
    if (!sawGraphml)
        return fail("fisierul nu contine niciun element <graphml>");
    if (topGraphs == 0)
        return fail("fisierul nu contine niciun <graph>");
    QString slotText;
    // Text that is not a whole number gives 0, the same as a file without the count.
    if (Lookup(keys, graphData, "graph", "slots", &slotText))
        graph->slotCount = slotText.trimmed().toInt();

    for (const PendingEdge& e : edges) {
        auto s = vertexIndex.find(e.source), t = vertexIndex.find(e.target);
        if (s == vertexIndex.end() || t == vertexIndex.end()) {
            *refusal = "fisierul GraphML este gresit la linia " + std::to_string(e.line) + ": muchia " +
                       e.source.toStdString() + " " + e.target.toStdString() + " duce la un varf care nu exista";
            return false;
        }
        // An undirected edge stays a single arc with its flag set; it is not doubled here.
        ForeignArc a = {s->second, t->second, false, "", e.undirected};
        QString cost;
        // Tried in this order, the first found wins: an edge with weight 5 and label "a" costs
        // "5". The text is passed on unchecked, even when empty.
        for (const char* name : {"weight", "cost", "label"})
            if (Lookup(keys, e.data, "edge", name, &cost)) {
                a.hasCost = true;
                break;
            }
        // The yEd label is the last resort, used when none of the three keys gave a value.
        if (!a.hasCost && e.hasLabel) {
            a.hasCost = true;
            cost = e.label;
        }
        a.cost = cost.toStdString();
        graph->arcs.push_back(a);
    }
    return true;
}

// ---------------------------------------------------------------- writing

std::string GraphmlText()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    // Removed slots still count in slotCount: 7 slots with 2 removed are announced as 5 vertices.
    xml.writeComment(QString(" Graf Corvalen: %1 varfuri, %2 arce; x si y in pixeli, cu y in jos ")
                         .arg(Graph.slotCount - Graph.removedCount)
                         .arg(Graph.arcCount));
    xml.writeStartElement("graphml");
    xml.writeDefaultNamespace("http://graphml.graphdrawing.org/xmlns");
    // Declared before the attribute that uses it, so that schemaLocation gets the prefix xsi and
    // not one the writer makes up.
    xml.writeNamespace("http://www.w3.org/2001/XMLSchema-instance", "xsi");
    xml.writeAttribute("http://www.w3.org/2001/XMLSchema-instance", "schemaLocation",
                       "http://graphml.graphdrawing.org/xmlns http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd");
    // Each name serves as both id and attr.name. The keys stand ahead of the graph because
    // ReadGraphmlFile looks up x and y as each node ends.
    const char* const KEYS[][2] = {{"slots", "graph"}, {"x", "node"}, {"y", "node"}, {"weight", "edge"}};
    for (const auto& k : KEYS) {
        xml.writeEmptyElement("key");
        xml.writeAttribute("id", k[0]);
        xml.writeAttribute("for", k[1]);
        xml.writeAttribute("attr.name", k[0]);
        xml.writeAttribute("attr.type", "int");
    }
    xml.writeStartElement("graph");
    xml.writeAttribute("id", "G");
    xml.writeAttribute("edgedefault", "directed");
    // The slot count is stored because the node ids cannot always show it: with slot 7 of 7
    // removed, the highest id is 6.
    xml.writeStartElement("data");
    xml.writeAttribute("key", "slots");
    xml.writeCharacters(QString::number(Graph.slotCount));
    xml.writeEndElement();
    // Writes into whichever element is open, so it must be called between the start and the end of
    // its node or edge.
    auto data = [&xml](const char* key, int value) {
        xml.writeStartElement("data");
        xml.writeAttribute("key", key);
        xml.writeCharacters(QString::number(value));
        xml.writeEndElement();
    };
    // Slots are numbered from 1, and a vertex keeps its number as id: with 3 removed out of 4, the
    // ids are 1, 2 and 4.
    for (int v = 1; v <= Graph.slotCount; v++)
        if (!Graph.removed[v]) {
            xml.writeStartElement("node");
            xml.writeAttribute("id", QString::number(v));
            data("x", Graph.posX[v]);
            data("y", Graph.posY[v]);
            xml.writeEndElement();
        }
    // Each ordered pair is looked at, so arcs both ways between two vertices become two edges.
    // Removed slots are not skipped here: their rows and columns must hold no arcs, or an edge
    // would name a node the file lacks and ReadGraphmlFile would refuse it.
    for (int i = 1; i <= Graph.slotCount; i++)
        for (int j = 1; j <= Graph.slotCount; j++)
            if (IsArc(Graph.cost[i][j])) {
                xml.writeStartElement("edge");
                xml.writeAttribute("source", QString::number(i));
                xml.writeAttribute("target", QString::number(j));
                data("weight", Graph.cost[i][j]);
                xml.writeEndElement();
            }
    // Also closes the graph and graphml elements, which are still open.
    xml.writeEndDocument();
    return bytes.toStdString();
}
