/*
 * Encrypts short texts for storage and turns them back into plain text, with a key kept in a file
 * in the program folder. Protecting reads or creates the key, draws a fresh nonce, runs the cipher
 * and returns the mark plus the base64 of nonce, ciphertext and tag. Unprotecting cuts the same
 * layout apart by the fixed sizes, so both sides must change together. Failures differ: protecting
 * throws, while unprotecting returns an empty string.
 */
#include "users/shell_secret.h"

#include "fw_errors.h"
#include "fw_services.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <openssl/evp.h>

#include <memory>

namespace {

// Tells encrypted values from plain ones; with another mark, values already stored would be
// returned undecrypted.
const QString Mark = QStringLiteral("{AES}");
constexpr int KeyBytes = 32;
constexpr int NonceBytes = 12;
constexpr int TagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QByteArray ReadKey()
{
    // A missing, unreadable or wrongly sized file gives an empty key. 64 hex digits make the 32
    // bytes; trimming drops the newline KeyForWriting adds.
    QFile file(InstallationKeyFile());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray key = QByteArray::fromHex(file.readAll().trimmed());
    return key.size() == KeyBytes ? key : QByteArray();
}

QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QByteArray KeyForWriting()
{
    QByteArray key = ReadKey();
    if (!key.isEmpty())
        return key;
    // A file that exists but yields no key is not replaced: a new key could not decrypt the values
    // stored under the old one.
    if (QFile::exists(InstallationKeyFile()))
        throw Exception(QStringLiteral("Файл ключа ") + InstallationKeyFile() + QStringLiteral(" повреждён."));
    key = RandomBytes(KeyBytes);
    QSaveFile file(InstallationKeyFile());
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не удалось записать файл ключа ") + InstallationKeyFile());
    // Readable by its owner only, like the per-user key.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(key.toHex() + '\n') < 0 || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ключа ") + InstallationKeyFile());
    return key;
}

// AES-256-GCM in either direction. Encrypting fills tag; decrypting checks
// it. False when the engine refuses or the tag does not match.
bool RunCipher(bool encrypt, const QByteArray &key, const QByteArray &nonce, const QByteArray &input,
               QByteArray &tag, QByteArray &output)
{
    const auto bytes = [](const QByteArray &array) { return reinterpret_cast<const unsigned char *>(array.constData()); };
    output.resize(input.size() + 16);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const int mode = encrypt ? 1 : 0;
    int length = 0;
    int tail = 0;
    // The nonce length has to be set before the nonce is passed, hence the two init calls.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, mode) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceBytes, nullptr) != 1
        || EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce), mode) != 1
        || EVP_CipherUpdate(ctx.get(), out, &length, bytes(input), int(input.size())) != 1)
        return false;
    // The expected tag must be in place before the final call, which compares it.
    if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagBytes, tag.data()) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), out + length, &tail) != 1)
        return false;
    if (encrypt) {
        tag.resize(TagBytes);
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagBytes, tag.data()) != 1)
            return false;
    }
    output.truncate(length + tail);
    return true;
}

} // namespace

QString InstallationKeyFile()
{
    return QDir(ProgramFolder()).filePath(QStringLiteral("secret.key"));
}

QString ProtectSharedSecret(const QString &plain)
{
    // Empty stays empty, and no key file is made for it.
    if (plain.isEmpty())
        return QString();
    const QByteArray key = KeyForWriting();
    const QByteArray nonce = RandomBytes(NonceBytes);
    QByteArray tag;
    QByteArray cipher;
    if (!RunCipher(true, key, nonce, plain.toUtf8(), tag, cipher))
        throw Exception(QStringLiteral("Ошибка шифрования пароля"));
    return Mark + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

QString UnprotectSharedSecret(const QString &stored)
{
    if (!stored.startsWith(Mark))
        return stored;
    const QByteArray key = ReadKey();
    const QByteArray all = QByteArray::fromBase64(stored.mid(Mark.size()).toLatin1());
    // A 5-byte text is stored as 12 + 5 + 16 = 33 bytes; fewer than 28 cannot hold nonce and tag.
    if (key.isEmpty() || all.size() < NonceBytes + TagBytes)
        return QString();
    QByteArray tag = all.right(TagBytes);
    QByteArray plain;
    if (!RunCipher(false, key, all.left(NonceBytes), all.mid(NonceBytes, all.size() - NonceBytes - TagBytes), tag,
                   plain))
        return QString();
    return QString::fromUtf8(plain);
}
