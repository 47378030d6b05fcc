/* Status codes of the image object's own failures, as they stand in the codec block's status
   and in the "MorvaneError" notice. */
#ifndef NPK_STREAMERR_H
#define NPK_STREAMERR_H

#define NPK_ERR_LOCK        (-5002)   /* a buffer could not be locked */
#define NPK_ERR_ALLOC       (-5003)   /* a buffer could not be had */
#define NPK_ERR_OUTPUT      (-1007)   /* the transcode output could not grow */
#define NPK_ERR_PALETTE     (-6301)   /* the browser's palette could not be taken */
#define NPK_ERR_DIB         (-6703)   /* the output DIB could not be had */

#endif
