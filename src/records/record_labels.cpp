// Every record's labels, taken from its table's description through its members.
#include "records/detail/record_members.h"

namespace pennrix::records {

#define PENNRIX_RECORD_INFO(Record)                        \
    const RecordInfo& Record::info() {                     \
        return detail::RecordLayout<Record>::get().info(); \
    }

PENNRIX_RECORD_INFO(SchoolProfile)
PENNRIX_RECORD_INFO(SchoolYear)
PENNRIX_RECORD_INFO(SchoolClass)
PENNRIX_RECORD_INFO(ClassGroup)
PENNRIX_RECORD_INFO(Student)
PENNRIX_RECORD_INFO(FinalGrade)
PENNRIX_RECORD_INFO(StudentObservation)
PENNRIX_RECORD_INFO(StudentSubjectNote)
PENNRIX_RECORD_INFO(GradeScaleTemplate)
PENNRIX_RECORD_INFO(GradeCategory)
PENNRIX_RECORD_INFO(Assessment)
PENNRIX_RECORD_INFO(Grade)
PENNRIX_RECORD_INFO(GradeAuditLog)
PENNRIX_RECORD_INFO(ChangeLog)

#undef PENNRIX_RECORD_INFO

}  // namespace pennrix::records
