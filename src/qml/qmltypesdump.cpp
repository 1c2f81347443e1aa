// SPDX-License-Identifier: LGPL-2.1-or-later
// Writes the type description of the "vorn.tessel" module (vtesselplugin.qmltypes) from the
// meta-objects of the types that the plug-in registers, so the description never drifts from them.

#include "formats.h"
#include "vuserproxy.h"

#include <VAboutComponent>
#include <VAboutData>
#include <VAboutLicense>
#include <VAboutPerson>
#include <VFormat>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qtextstream.h>

namespace {

// Builds a QML module description in memory from a fixed table of meta-objects and writes it to
// the path given on the command line. Each table row joins a meta-object with facts set by hand:
// its access semantics, its QML name, and whether it is a singleton or creatable. main() hands the
// rows in table order to writeComponent(), which reads enums, properties and methods by reflection
// and leaves parameters to writeParameters(). The output file is opened only once the whole text
// exists.
struct Export
{
    const QMetaObject *meta;
    const char *accessSemantics; // "reference", "value" or "none"
    const char *qmlName;         // null: not exported, described for its properties only
    bool singleton;
    bool creatable;
};

// Nothing is escaped: the C++ identifiers and type names passed here contain no quotes or
// backslashes.
QString quoted(const QByteArray &s)
{
    return QLatin1Char('"') + QString::fromLatin1(s) + QLatin1Char('"');
}

void writeParameters(QTextStream &out, const QMetaMethod &m)
{
    // The name list and the parameter count are read separately; value() yields an empty name
    // where the list has no entry, where at() would assert.
    const QList<QByteArray> names = m.parameterNames();
    for (int i = 0; i < m.parameterCount(); ++i)
        out << "            Parameter { name: " << quoted(names.value(i)) << "; type: "
            << quoted(m.parameterTypeName(i)) << " }\n";
}

void writeComponent(QTextStream &out, const Export &e)
{
    const QMetaObject *mo = e.meta;
    out << "    Component {\n";
    out << "        name: " << quoted(mo->className()) << "\n";
    out << "        accessSemantics: \"" << e.accessSemantics << "\"\n";
    // A gadget without a base class has no super meta-object and so gets no prototype line;
    // Formats gets "QObject".
    if (mo->superClass())
        out << "        prototype: " << quoted(mo->superClass()->className()) << "\n";
    if (e.qmlName) {
        out << "        exports: [\"vorn.tessel/" << e.qmlName << " 1.0\"]\n";
        out << "        exportMetaObjectRevisions: [256]\n";
    }
    if (!e.creatable)
        out << "        isCreatable: false\n";
    if (e.singleton)
        out << "        isSingleton: true\n";
    // The count includes inherited enumerators, so the loop starts at the offset to describe only
    // the class's own. Properties and methods below follow the same rule, and the prototype line
    // leads to the rest.
    for (int i = mo->enumeratorOffset(); i < mo->enumeratorCount(); ++i) {
        const QMetaEnum en = mo->enumerator(i);
        out << "        Enum {\n            name: " << quoted(en.name()) << "\n";
        // For a flags type name() gives the flags name and enumName() the underlying enum, so
        // Q_DECLARE_FLAGS(Options, Option) yields name "Options" and alias "Option". For a plain
        // enum both are equal and no alias is written.
        if (qstrcmp(en.name(), en.enumName()) != 0)
            out << "            alias: " << quoted(en.enumName()) << "\n";
        if (en.isFlag())
            out << "            isFlag: true\n";
        out << "            values: [";
        for (int k = 0; k < en.keyCount(); ++k)
            out << (k ? ", " : "") << quoted(en.key(k));
        out << "]\n        }\n";
    }
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        QByteArray type = p.typeName();
        // A list is described by its element type plus isList. The 7 removed characters are
        // "QList<" and ">": "QList<QUrl>" has 11 characters, so mid(6, 4) leaves "QUrl".
        const bool isList = type.startsWith("QList<") && type.endsWith('>');
        if (isList)
            type = type.mid(6, type.size() - 7);
        out << "        Property {\n            name: " << quoted(p.name()) << "\n            type: "
            << quoted(type) << "\n            read: " << quoted(p.name()) << "\n";
        if (isList)
            out << "            isList: true\n";
        if (p.hasNotifySignal())
            out << "            notify: " << quoted(p.notifySignal().name()) << "\n";
        // Counted from the class's own first property: VUserProxy's fullName follows QObject's
        // objectName, so 1 - 1 gives 0.
        out << "            index: " << (i - mo->propertyOffset()) << "\n";
        if (!p.isWritable())
            out << "            isReadonly: true\n";
        out << "        }\n";
    }
    // moc lists a method with default arguments once for each possible argument count, so
    // formatByteSize(), with three defaults, appears here four times, with four down to one
    // parameters.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() == QMetaMethod::Private)
            continue;
        const bool isSignal = m.methodType() == QMetaMethod::Signal;
        out << "        " << (isSignal ? "Signal" : "Method") << " {\n            name: "
            << quoted(m.name()) << "\n";
        if (!isSignal && m.returnMetaType().id() != QMetaType::Void)
            out << "            type: " << quoted(m.typeName()) << "\n";
        writeParameters(out, m);
        out << "        }\n";
    }
    out << "    }\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: qmltypesdump OUTPUT\n";
        return 2;
    }
    // The names and flags repeat what VTesselPlugin::registerTypes() registers, so a type added or
    // renamed there needs the same change here. Rows with a null name are described without an
    // exports line.
    const Export exports[] = {
        { &Formats::staticMetaObject, "reference", "Format", true, false },
        { &VFormat::staticMetaObject, "none", "FormatTypes", false, false },
        { &VUserProxy::staticMetaObject, "reference", "VUser", false, true },
        { &VAboutData::staticMetaObject, "value", "AboutData", true, false },
        { &VAboutPerson::staticMetaObject, "value", nullptr, false, false },
        { &VAboutLicense::staticMetaObject, "value", nullptr, false, false },
        { &VAboutComponent::staticMetaObject, "value", nullptr, false, false },
    };
    QString text;
    QTextStream out(&text);
    out << "import QtQuick.tooling 1.2\n\n"
        << "// This file describes the plugin-supplied types contained in the library.\n"
        << "// It is used for QML tooling purposes only.\n\n"
        << "Module {\n";
    for (const Export &e : exports)
        writeComponent(out, e);
    out << "}\n";
    out.flush();
    QFile file(args.at(1));
    // The write runs only if the open succeeded, and either failure gives status 1; a wrong
    // argument count gives 2.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        QTextStream(stderr) << "qmltypesdump: cannot write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
