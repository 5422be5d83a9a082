from fastapi import APIRouter, Body, Depends, Response
from starlette import status

router = APIRouter()


@router.get("", name="comments:get-comments-for-article")
async def list_comments_for_article(article=Depends(get_article_by_slug_from_path)):
    return await comments_for(article)


@router.post("", status_code=status.HTTP_201_CREATED, name="comments:create-comment-for-article")
async def create_comment_for_article(comment_create=Body(..., embed=True, alias="comment")):
    return await create_comment(comment_create)


@router.delete(
    "/{comment_id}",
    status_code=status.HTTP_204_NO_CONTENT,
    name="comments:delete-comment-from-article",
    response_class=Response,
)
async def delete_comment_from_article(comment=Depends(get_comment_by_id_from_path)):
    await delete_comment(comment)
