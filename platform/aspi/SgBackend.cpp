#include "platform/aspi/SgBackend.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <mutex>
#include <scsi/sg.h>
#include <set>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace aspi {

namespace {

// Host status of an SG_IO answer (the kernel's DID_* codes)
constexpr unsigned kDidOk = 0x00;
constexpr unsigned kDidNoConnect = 0x01;
constexpr unsigned kDidBusBusy = 0x02;
constexpr unsigned kDidTimeOut = 0x03;
constexpr unsigned kDidBadTarget = 0x04;
constexpr unsigned kDidAbort = 0x05;
constexpr unsigned kDidParity = 0x06;
constexpr unsigned kDidError = 0x07;
constexpr unsigned kDidReset = 0x08;
// Driver status: sense data is valid; the command timed out
constexpr unsigned kDriverSense = 0x08;
constexpr unsigned kDriverTimeout = 0x06;

std::string ReadLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

bool ParseUnsigned(const std::string& text, unsigned& value) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = static_cast<unsigned>(std::stoul(text));
    return true;
}

// "H:C:T:L"
bool ParseAddress(const std::string& text, unsigned (&parts)[4]) {
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        std::size_t colon = text.find(':', start);
        if ((i < 3) != (colon != std::string::npos))
            return false;
        if (!ParseUnsigned(text.substr(start, i < 3 ? colon - start : std::string::npos), parts[i]))
            return false;
        start = colon + 1;
    }
    return true;
}

// What no kernel limit is known for: the classic ASPI transfer size.
constexpr DWORD kDefaultLargestTransfer = 0x10000;

// The fixed-format sense of ILLEGAL REQUEST / LOGICAL UNIT NOT SUPPORTED.
std::array<BYTE, 18> LunNotSupportedSense() {
    std::array<BYTE, 18> sense{};
    sense[0] = 0x70;
    sense[2] = 0x05;
    sense[7] = 10;
    sense[12] = 0x25;
    return sense;
}

// What a present target answers for a logical unit it does not have; returns the request's
// status.
BYTE AnswerMissingLun(SRB_ExecSCSICmd& srb, BYTE& hostStatus) {
    std::array<BYTE, 18> sense = LunNotSupportedSense();
    std::vector<BYTE> answer;
    switch (srb.CDBByte[0]) {
    case 0x12: // INQUIRY: no device of any type here
        answer.assign(36, 0);
        answer[0] = 0x7F;
        answer[3] = 0x02;
        answer[4] = 31;
        answer.resize(std::min<std::size_t>(answer.size(), srb.CDBByte[3] << 8 | srb.CDBByte[4]));
        break;
    case 0x03: // REQUEST SENSE
        answer.assign(sense.begin(),
                      sense.begin() + std::min<std::size_t>(sense.size(), srb.CDBByte[4]));
        break;
    default: {
        srb.SRB_TargStat = STATUS_CHKCOND;
        std::size_t copied = std::min<std::size_t>(srb.SRB_SenseLen, sense.size());
        memcpy(srb.SenseArea, sense.data(), copied);
        memset(srb.SenseArea + copied, 0, srb.SRB_SenseLen - copied);
        return SS_ERR;
    }
    }
    if (!answer.empty() && !(srb.SRB_Flags & SRB_DIR_IN)) {
        hostStatus = HASTAT_PHASE_ERR;
        return SS_ERR;
    }
    std::size_t fits = std::min<std::size_t>(answer.size(), srb.SRB_BufLen);
    if (fits > 0)
        memcpy(srb.SRB_BufPointer, answer.data(), fits);
    if (answer.size() > srb.SRB_BufLen) {
        hostStatus = HASTAT_DO_DU;
        return SS_ERR;
    }
    return SS_COMP;
}

} // namespace

// What the back end shares with its workers; it outlives the back end while a worker runs.
struct CSgBackend::Core {
    std::mutex lock;
    std::condition_variable idle;
    int workers = 0;
    std::map<void*, std::shared_ptr<Job>> running;
};

// One command in the kernel's hands, with buffers of its own so that a detached request's
// memory is never written.
struct CSgBackend::Job {
    SRB_ExecSCSICmd* srb = nullptr;
    int fd = -1;
    int direction = SG_DXFER_NONE;
    std::vector<BYTE> cdb;
    std::vector<BYTE> data;
    std::vector<BYTE> sense = std::vector<BYTE>(kAspiSenseBytes);
};

CSgBackend::CSgBackend(std::string sysClass, std::string dev)
    : m_sysClass(std::move(sysClass)), m_dev(std::move(dev)), m_core(std::make_shared<Core>()) {
    Scan();
}

CSgBackend::~CSgBackend() {
    {
        std::unique_lock<std::mutex> guard(m_core->lock);
        // Requests still running are left behind; their workers finish into their own buffers.
        for (auto& [srb, job] : m_core->running)
            job->srb = nullptr;
        m_core->running.clear();
        m_core->idle.wait(guard, [&] { return m_core->workers == 0; });
    }
    for (Adapter& adapter : m_adapters)
        for (auto& [address, device] : adapter.devices)
            if (device.fd >= 0)
                close(device.fd);
}

void CSgBackend::Scan() {
    std::error_code error;
    fs::path generic = fs::path(m_sysClass) / "scsi_generic";
    std::map<std::pair<unsigned, unsigned>, Adapter> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(generic, error)) {
        std::string name = entry.path().filename().string();
        fs::path link = fs::read_symlink(entry.path() / "device", error);
        unsigned address[4];
        if (error || !ParseAddress(link.filename().string(), address))
            continue;
        // ASPI numbers targets and LUNs in a byte.
        if (address[2] > 0xFF || address[3] > 0xFF)
            continue;
        Adapter& adapter = found[{address[0], address[1]}];
        adapter.host = address[0];
        adapter.channel = address[1];
        Device device;
        device.node = (fs::path(m_dev) / name).string();
        fs::path scsiDevice = fs::path(m_sysClass) / "scsi_device" / link.filename();
        unsigned type = 0;
        if (ParseUnsigned(ReadLine(scsiDevice / "device" / "type"), type) && type <= 0x1F)
            device.type = static_cast<BYTE>(type);
        device.largestTransfer = DeviceTransferLimit(device, link.filename().string());
        adapter.devices[{static_cast<BYTE>(address[2]), static_cast<BYTE>(address[3])}] = device;
    }
    for (auto& [key, adapter] : found) {
        if (m_adapters.size() >= 0xFF)
            break;
        fs::path host = fs::path(m_sysClass) / "scsi_host" / ("host" + std::to_string(key.first));
        adapter.identifier = ReadLine(host / "proc_name");
        if (adapter.identifier.empty() || adapter.identifier == "(null)")
            adapter.identifier = "SCSI host " + std::to_string(key.first);
        std::set<BYTE> used;
        DWORD largest = 0;
        for (const auto& [at, device] : adapter.devices) {
            used.insert(at.first);
            if (device.largestTransfer > 0 && (largest == 0 || device.largestTransfer < largest))
                largest = device.largestTransfer;
        }
        adapter.largestTransfer = largest > 0 ? largest : kDefaultLargestTransfer;
        // The initiator's id is the adapter's business and not shown; take one no device has.
        adapter.scsiId = 7;
        for (int id = 15; used.count(adapter.scsiId) && id >= 0; --id)
            adapter.scsiId = static_cast<BYTE>(id);
        m_adapters.push_back(std::move(adapter));
    }
}

DWORD CSgBackend::DeviceTransferLimit(const Device& device, const std::string& address) const {
    // The sg driver answers BLKSECTGET in bytes: the most one SG_IO may move.
    int fd = open(device.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        int bytes = 0;
        bool known = ioctl(fd, BLKSECTGET, &bytes) == 0 && bytes > 0;
        close(fd);
        if (known)
            return static_cast<DWORD>(bytes);
    }
    // Without access to the node: the block queue of the disk or CD driver bound to it.
    std::error_code error;
    fs::path blocks = fs::path(m_sysClass) / "scsi_device" / address / "device" / "block";
    for (const fs::directory_entry& entry : fs::directory_iterator(blocks, error)) {
        unsigned kb = 0;
        if (ParseUnsigned(ReadLine(entry.path() / "queue" / "max_sectors_kb"), kb) && kb > 0 &&
            kb <= 0xFFFFFFFFu / 1024)
            return kb * 1024;
    }
    return 0;
}

DWORD CSgBackend::SupportInfo() {
    if (m_adapters.empty())
        return DWORD{SS_NO_ADAPTERS} << 8;
    return (DWORD{SS_COMP} << 8) | static_cast<DWORD>(m_adapters.size());
}

std::string CSgBackend::Describe() const {
    if (m_adapters.empty())
        return "SG_IO: no SCSI generic devices (" + (fs::path(m_dev) / "sg*").string() +
               ") found, so there are no host adapters";
    std::size_t devices = 0;
    for (const Adapter& adapter : m_adapters)
        devices += adapter.devices.size();
    return "SG_IO: " + std::to_string(m_adapters.size()) + " host adapter(s), " +
           std::to_string(devices) + " device(s)";
}

BYTE CSgBackend::HostAdapterInquiry(SRB_HAInquiry& srb) {
    const Adapter& adapter = m_adapters[srb.SRB_HaId];
    srb.HA_Count = static_cast<BYTE>(m_adapters.size());
    srb.HA_SCSI_ID = adapter.scsiId;
    PutText(srb.HA_ManagerId, kManagerId);
    PutText(srb.HA_Identifier, adapter.identifier);
    memset(srb.HA_Unique, 0, sizeof srb.HA_Unique);
    srb.HA_Unique[3] = 16;
    for (int i = 0; i < 4; ++i)
        srb.HA_Unique[4 + i] = static_cast<BYTE>(adapter.largestTransfer >> (8 * i));
    return SS_COMP;
}

BYTE CSgBackend::GetDeviceType(SRB_GDEVBlock& srb) {
    Device* device = FindDevice(srb.SRB_HaId, srb.SRB_Target, srb.SRB_Lun);
    if (!device)
        return SS_NO_DEVICE;
    srb.SRB_DeviceType = device->type;
    return SS_COMP;
}

bool CSgBackend::TargetPresent(BYTE ha, BYTE target) const {
    if (ha >= m_adapters.size())
        return false;
    for (const auto& [at, device] : m_adapters[ha].devices)
        if (at.first == target)
            return true;
    return false;
}

CSgBackend::Device* CSgBackend::FindDevice(BYTE ha, BYTE target, BYTE lun) {
    if (ha >= m_adapters.size())
        return nullptr;
    auto& devices = m_adapters[ha].devices;
    auto found = devices.find({target, lun});
    return found == devices.end() ? nullptr : &found->second;
}

int CSgBackend::OpenDevice(Device& device) {
    std::lock_guard<std::mutex> guard(m_core->lock);
    if (device.fd < 0) {
        device.fd = open(device.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (device.fd < 0 && (errno == EACCES || errno == EROFS))
            device.fd = open(device.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    return device.fd;
}

BYTE CSgBackend::MapHostStatus(unsigned hostStatus, unsigned driverStatus, bool withData) {
    switch (hostStatus) {
    case kDidOk:
        return (driverStatus & 0x0F) == kDriverTimeout ? HASTAT_COMMAND_TIMEOUT : HASTAT_OK;
    case kDidNoConnect:
    case kDidBadTarget:
        return HASTAT_SEL_TO;
    case kDidBusBusy:
        return HASTAT_BUS_FREE;
    case kDidTimeOut:
    case kDidAbort:
        return HASTAT_COMMAND_TIMEOUT;
    case kDidParity:
        return HASTAT_PARITY_ERROR;
    case kDidReset:
        return HASTAT_BUS_RESET;
    case kDidError:
        return withData ? HASTAT_DO_DU : HASTAT_PHASE_ERR;
    default:
        return HASTAT_PHASE_ERR;
    }
}

BYTE CSgBackend::ExecScsiCommand(SRB_ExecSCSICmd& srb) {
    auto finish = [&](BYTE status, BYTE hostStatus) {
        srb.SRB_HaStat = hostStatus;
        AspiStoreStatus(&srb, status);
        if ((srb.SRB_Flags & SRB_POSTING) && srb.SRB_PostProc)
            srb.SRB_PostProc(&srb);
        return status;
    };
    Device* device = FindDevice(srb.SRB_HaId, srb.SRB_Target, srb.SRB_Lun);
    if (!device && TargetPresent(srb.SRB_HaId, srb.SRB_Target)) {
        BYTE hostStatus = HASTAT_OK;
        BYTE status = AnswerMissingLun(srb, hostStatus);
        return finish(status, hostStatus);
    }
    if (!device)
        return finish(SS_ERR, HASTAT_SEL_TO);
    int fd = OpenDevice(*device);
    if (fd < 0)
        return finish(SS_NO_DEVICE, HASTAT_OK);

    auto job = std::make_shared<Job>();
    job->srb = &srb;
    job->fd = fd;
    job->cdb.assign(srb.CDBByte, srb.CDBByte + srb.SRB_CDBLen);
    if (srb.SRB_BufLen > 0) {
        job->direction = (srb.SRB_Flags & SRB_DIR_IN) ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
        if (job->direction == SG_DXFER_TO_DEV)
            job->data.assign(srb.SRB_BufPointer, srb.SRB_BufPointer + srb.SRB_BufLen);
        else
            job->data.resize(srb.SRB_BufLen);
    }
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        m_core->running[&srb] = job;
        ++m_core->workers;
    }
    try {
        std::thread(&CSgBackend::RunJob, m_core, job).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(m_core->lock);
        m_core->running.erase(&srb);
        --m_core->workers;
        srb.SRB_HaStat = HASTAT_OK;
        AspiStoreStatus(&srb, SS_INSUFFICIENT_RESOURCES);
        return SS_INSUFFICIENT_RESOURCES;
    }
    return SS_PENDING;
}

void CSgBackend::RunJob(std::shared_ptr<Core> core, std::shared_ptr<Job> job) {
    sg_io_hdr_t header{};
    header.interface_id = 'S';
    header.dxfer_direction = job->direction;
    header.cmd_len = static_cast<unsigned char>(job->cdb.size());
    header.cmdp = job->cdb.data();
    header.mx_sb_len = static_cast<unsigned char>(job->sense.size());
    header.sbp = job->sense.data();
    header.dxfer_len = static_cast<unsigned>(job->data.size());
    header.dxferp = job->data.empty() ? nullptr : job->data.data();
    header.timeout = kCommandTimeoutMs;
    int result = ioctl(job->fd, SG_IO, &header);

    ASPI_POSTPROC post = nullptr;
    SRB_ExecSCSICmd* srb = nullptr;
    {
        std::lock_guard<std::mutex> guard(core->lock);
        srb = job->srb;
        if (srb) {
            core->running.erase(srb);
            BYTE status = SS_COMP;
            if (result < 0) {
                srb->SRB_HaStat =
                    errno == ENODEV || errno == ENXIO ? HASTAT_SEL_TO : HASTAT_PHASE_ERR;
                srb->SRB_TargStat = STATUS_GOOD;
                status = SS_ERR;
            } else {
                if (job->direction == SG_DXFER_FROM_DEV) {
                    std::size_t resid = static_cast<std::size_t>(std::max(header.resid, 0));
                    std::size_t got = job->data.size() - std::min(resid, job->data.size());
                    memcpy(srb->SRB_BufPointer, job->data.data(), got);
                }
                srb->SRB_HaStat = MapHostStatus(header.host_status, header.driver_status,
                                                job->direction != SG_DXFER_NONE);
                srb->SRB_TargStat = header.status;
                if (header.sb_len_wr > 0 && srb->SRB_SenseLen > 0) {
                    std::size_t copied = std::min<std::size_t>(
                        {header.sb_len_wr, srb->SRB_SenseLen, job->sense.size()});
                    memcpy(srb->SenseArea, job->sense.data(), copied);
                    memset(srb->SenseArea + copied, 0, srb->SRB_SenseLen - copied);
                }
                if (srb->SRB_HaStat != HASTAT_OK || srb->SRB_TargStat != STATUS_GOOD)
                    status = SS_ERR;
            }
            if (srb->SRB_Flags & SRB_POSTING)
                post = srb->SRB_PostProc;
            AspiStoreStatus(srb, status);
        }
    }
    if (post)
        post(srb);
    std::lock_guard<std::mutex> guard(core->lock);
    if (--core->workers == 0)
        core->idle.notify_all();
}

BYTE CSgBackend::AbortRequest(SRB_Abort& srb) {
    ASPI_POSTPROC post = nullptr;
    SRB_ExecSCSICmd* aborted = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        auto found = m_core->running.find(srb.SRB_ToAbort);
        if (found == m_core->running.end())
            return SS_ABORT_FAIL;
        aborted = found->second->srb;
        found->second->srb = nullptr;
        m_core->running.erase(found);
        aborted->SRB_HaStat = HASTAT_OK;
        aborted->SRB_TargStat = STATUS_GOOD;
        if (aborted->SRB_Flags & SRB_POSTING)
            post = aborted->SRB_PostProc;
        AspiStoreStatus(aborted, SS_ABORTED);
    }
    if (post)
        post(aborted);
    return SS_COMP;
}

BYTE CSgBackend::ResetDevice(SRB_BusDeviceReset& srb) {
    Device* device = FindDevice(srb.SRB_HaId, srb.SRB_Target, srb.SRB_Lun);
    if (!device)
        return SS_NO_DEVICE;
    int fd = OpenDevice(*device);
    if (fd < 0)
        return SS_NO_DEVICE;
    int what = SG_SCSI_RESET_DEVICE;
    srb.SRB_HaStat = HASTAT_OK;
    srb.SRB_TargStat = STATUS_GOOD;
    return ioctl(fd, SG_SCSI_RESET, &what) == 0 ? SS_COMP : SS_ERR;
}

} // namespace aspi
