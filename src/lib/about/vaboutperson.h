// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VABOUTPERSON_H
#define VABOUTPERSON_H

#include "tessel_export.h"

#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>

class QJsonObject;
class VAboutPersonPrivate;

/**
 * @class VAboutPerson vaboutperson.h <VAboutPerson>
 * One person who took part in making some software: an author, a contributor or a translator.
 *
 * An implicitly shared, read-only value.
 *
 * @sa VAboutData, VPluginMetaData
 */
class TESSEL_EXPORT VAboutPerson
{
    Q_GADGET
    Q_PROPERTY(QString name READ name CONSTANT) ///< what name() returns
    Q_PROPERTY(QString task READ task CONSTANT) ///< what task() returns
    Q_PROPERTY(QString emailAddress READ emailAddress CONSTANT) ///< what emailAddress() returns
    Q_PROPERTY(QString webAddress READ webAddress CONSTANT) ///< what webAddress() returns
    Q_PROPERTY(QUrl avatarUrl READ avatarUrl CONSTANT) ///< what avatarUrl() returns

public:
    /** A person with these fields; every argument may be empty. */
    explicit VAboutPerson(const QString &name = QString(), const QString &task = QString(),
            const QString &emailAddress = QString(), const QString &webAddress = QString(),
            const QUrl &avatarUrl = QUrl());
    /** Shares the record of @p other. */
    VAboutPerson(const VAboutPerson &other);
    /** Takes over the record of @p other. */
    VAboutPerson(VAboutPerson &&other) noexcept;
    /** Shares the record of @p other. */
    VAboutPerson &operator=(const VAboutPerson &other);
    /** Takes over the record of @p other. */
    VAboutPerson &operator=(VAboutPerson &&other) noexcept;
    /** Releases the record. */
    ~VAboutPerson();
    /** Swaps the records of this person and @p other. */
    void swap(VAboutPerson &other) noexcept { d.swap(other.d); }

    /** The person's name. */
    QString name() const;
    /** What the person did. */
    QString task() const;
    /** The e-mail address. */
    QString emailAddress() const;
    /** The web address. */
    QString webAddress() const;
    /** Where the person's picture is. */
    QUrl avatarUrl() const;

    /**
     * A person from a JSON object with the keys "Name" and "Task" (both translatable, as
     * VJsonUtils::readTranslatedText() reads them: a translation that is not a string, null
     * included, gives the untranslated text), "Email", "Website" and "AvatarUrl". Always returns
     * a person, also one without a name.
     */
    static VAboutPerson fromJSON(const QJsonObject &obj);

private:
    QSharedDataPointer<VAboutPersonPrivate> d;
};

Q_DECLARE_SHARED(VAboutPerson)

#endif
